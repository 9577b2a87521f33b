# The only place that calls kivund's native routines. Each wrapper takes
# arguments the R layer has already checked, and decodes what the routine
# returns. Routines that read user values (text, years, week numbers,
# shifts) return a checked result: the value, or the position of the first
# element they could not take and why; checked() names those parts.

problems <- c("malformed", "no_such_week", "out_of_range", "not_whole")

# list(value, position, problem): `value` is NULL and `position` > 0 (a
# double, so long vectors fit) when an element could not be taken;
# `problem` is then one of `problems`.
checked <- function(result) {
  list(value = result$value, position = result$position,
       problem = if (result$problem > 0L) problems[[result$problem]] else NA_character_)
}

# Dates grouped into weeks of the kind of `template`, tagged natively.
native_group_dates <- function(dates, template) {
  .Call(C_as_grouped_week_from_date, dates, oldClass(template)[[1L]], week_firstday(template))
}

# The constructor generics, with their road for plain Dates: one native
# call that groups a plain Date vector with its names, or returns NULL for
# any other input, which then goes to the constructor's methods. The call
# stands in the generic itself: on ten dates one more function call would
# cost more than the grouping. Year-weeks take their firstday as an
# argument; the other kinds have theirs fixed.
constructor_generic <- function(generic) {
  type <- generic_class(generic)
  firstday <- fixed_firstday(week_kinds$type[match(generic, week_kinds$generic)])
  definition <- if (is.null(firstday)) {
    bquote(function(x, firstday = 1L, ...) {
      if (...length() == 0L) {
        weeks <- .Call(C_as_grouped_week_from_plain_date, x, .(type), check_firstday(firstday))
        if (!is.null(weeks)) return(weeks)
      }
      UseMethod(.(generic))
    })
  } else {
    bquote(function(x, ...) {
      if (nargs() == 1L) {
        weeks <- .Call(C_as_grouped_week_from_plain_date, x, .(type), .(firstday))
        if (!is.null(weeks)) return(weeks)
      }
      UseMethod(.(generic))
    })
  }
  # The generic is made in the namespace itself (with its constants written
  # in), so that the S3 methods registered for it, by kivund or by other
  # packages, are where R looks for them.
  eval(definition, parent.env(environment()))
}

# The integer-stored Date that starts each week.
native_week_starts <- function(indices, firstday) {
  .Call(C_as_date_from_yearweek, indices, firstday)
}

native_format_labels <- function(indices, firstday) {
  .Call(C_format_week_labels, indices, firstday)
}

# Week indices read from "YYYY-MM-DD" dates and ISO 8601 week labels, or
# from text in `layout` (layouts.R checks it) when it is not NULL. For the
# first bad element, also the year and its number of weeks when its week is
# one the year lacks (0 weeks: a week number no year has, in a year too far
# from 1970 to count), and a near miss: `hint` 0 for none, 1 when the
# default forms read it, 2 when `hint_layout` does, 3 for a week number
# written with one digit (which `hint_layout` reads as it is); `hint_week`
# the week it names.
native_parse_text <- function(x, firstday, layout = NULL) {
  result <- .Call(C_parse_week_text, x, firstday, layout)
  c(checked(result), result[c("year", "weeks", "hint", "hint_layout", "hint_week")])
}

# part 0: the week-year; part 1: the week number.
native_week_part <- function(indices, firstday, part) {
  .Call(C_week_label_part, indices, firstday, part)
}

native_make_weeks <- function(year, week, firstday, n) {
  checked(.Call(C_make_weeks, year, week, firstday, as.double(n)))
}

native_shift_weeks <- function(indices, by) {
  checked(.Call(C_shift_weeks, indices, by))
}

# c(min, max) of the week indices, or NA where there are none (or an NA
# with na_rm FALSE); read in place, so a week vector is never copied.
native_week_extremes <- function(indices, na_rm) {
  .Call(C_week_extremes, indices, na_rm)
}

native_group_utc_seconds <- function(seconds, firstday) {
  .Call(C_group_utc_seconds, seconds, firstday)
}

# The first and last UTC day touched by the instants; empty when none is
# finite.
native_utc_day_span <- function(seconds) .Call(C_utc_day_span, seconds)

# The week of each instant the zone table (zones.R) describes; where some
# finite instants lie outside it, their positions are the attribute
# "unresolved", which the caller takes off.
native_group_zoned_seconds <- function(seconds, zone, firstday) {
  .Call(C_group_zoned_seconds, seconds, zone, firstday)
}

# The instant each local day starts (its midnight; where the clocks skip
# midnight, the change that jumps past it; where they show it twice, the
# earlier); the positions of the days the table cannot answer (outside its
# span, or a day the zone skips whole) are the attribute "unresolved".
native_zoned_midnights <- function(days, zone) .Call(C_zoned_midnights, days, zone)

# Weeks of the dates in a POSIXlt's integer fields mday, mon and year.
native_group_posixlt_dates <- function(mday, mon, year, firstday) {
  .Call(C_group_posixlt_dates, mday, mon, year, firstday)
}

# Labels in a layout of %G, %V and text (layouts.R checks the layout).
native_format_week_layout <- function(indices, firstday, layout) {
  .Call(C_format_week_layout, indices, firstday, layout)
}


# Seasons: part 0, the year each week's season starts in; part 1, the
# week's place in its season; part 2, its place when every season keeps one
# for week 53.
native_season_part <- function(indices, firstday, start, part) {
  .Call(C_week_season_part, indices, firstday, start, part)
}

# list(codes, seasons): the years of the seasons present, in increasing
# order, and each week's position among them.
native_season_codes <- function(indices, firstday, start) {
  .Call(C_week_season_codes, indices, firstday, start)
}

# `week53`: 0 error, 1 previous, 2 next, 3 NA (seasons.R's week53_rules).
native_make_season_weeks <- function(season, week, firstday, start, week53, n) {
  checked(.Call(C_make_season_weeks, season, week, firstday, start, week53, as.double(n)))
}

# Each week's number in season `target`, or in its own season plus `target`
# when `relative`.
native_move_to_season <- function(indices, firstday, start, target, relative, week53) {
  checked(.Call(C_move_to_season, indices, firstday, start, target, relative, week53))
}

# How many days of each week lie within `from`..`to`: day counts as
# doubles, checked (no NA, the days in order), each of length 1 or the
# weeks'.
native_week_days_covered <- function(indices, firstday, from, to) {
  .Call(C_week_days_covered, indices, firstday, from, to)
}

# The first and last day (day numbers, NA where the numbering has no such
# week) of week `week` of `year` in `numbering` (0 grid, 1 Excel's WEEKNUM,
# 2 strftime's %U/%W) on the weeks that start on `firstday`.
native_days_of_week_numbers <- function(year, week, numbering, firstday) {
  checked(.Call(C_days_of_week_numbers, year, week, numbering, firstday))
}

# For each convention (numberings and firstdays, parallel), the rows it
# agrees with, and of those the rows on its weeks' first and last days (a
# matrix); the rows with a date, year and week; the rows no convention
# agrees with.
native_count_conventions <- function(days, year, week, numberings, firstdays) {
  checked(.Call(C_count_week_conventions, days, year, week, numberings, firstdays))
}

# list(year, week) of "2024-W03"-like labels.
native_read_week_numbers <- function(label) checked(.Call(C_read_week_numbers, label))

# Counts moved to the weeks of `target_firstday`, per (group, week):
# `group` codes 1..`group_count`; from week indices of `source_firstday`
# (`last` NULL), or from first and last days (`source_firstday` 0). NULL
# when the rows need an `order` (by group, then first day) that was not
# given; otherwise list(value = list(per_group, week, n, days), position,
# problem), `problem` one of rebin_problems at the row `position` when a row
# can't be moved. The cells come sorted by group, `per_group` of each; `n`
# is integer where `count` is, `whole` is TRUE and every cell fits.
rebin_problems <- c("reversed", "half_missing", "infinite", "not_whole", "out_of_range")

native_rebin_counts <- function(group, group_count, first, last, source_firstday, count, profile,
                                target_firstday, whole, order = NULL) {
  result <- .Call(C_rebin_counts, group, group_count, first, last, source_firstday, count, profile,
                  target_firstday, whole, order)
  if (!result$sorted) return(NULL)
  list(value = result$value, position = result$position,
       problem = if (result$problem > 0L) rebin_problems[[result$problem]] else NA_character_)
}

# list(code, rows): each row's group among the values of a list of columns
# of one length (integer, logical, double or text, compared as stored: the
# data-frame functions prepare them with number_groups()), groups numbered
# as they first appear, and each group's first row.
native_group_ids <- function(columns) .Call(C_group_ids, columns)
# The (series, week) pairs a weekly table lacks: every week from `first` to
# `last` (week indices) for every series 1..`count`, less those the rows
# hold. list(series, weeks), by series, then week.
native_missing_series_weeks <- function(series, weeks, count, first, last) {
  .Call(C_missing_series_weeks, series, weeks, count, first, last)
}

# A matrix of one row per row of `values` (a double matrix): n, mean,
# median, min, max and the quantiles at `probs`, NA left out.
native_row_summaries <- function(values, probs) {
  .Call(C_row_summaries, values, as.double(nrow(values)), probs)
}
