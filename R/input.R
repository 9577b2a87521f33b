# The roads from each kind of input to weeks. Each converter takes the
# input and a template, a zero-length week vector of the kind to make, and
# returns weeks of that kind with the input's names; the constructors'
# methods (constructor-methods.R) are these converters bound to a kind.

weeks_from_date <- function(x, template, ...) {
  check_dots_unused(..., input = x)
  if (!typeof(x) %in% c("integer", "double")) {
    abort_argument("`x` is a corrupted Date: its values are neither integer nor double.", "x")
  }
  keep_names(native_group_dates(x, template), x)
}

weeks_from_posixct <- function(x, template, ...) {
  check_dots_unused(..., input = x)
  keep_names(new_weeks(posixct_week_indices(x, week_firstday(template)), template), x)
}

# A POSIXlt holds its local date in its fields, read natively where they
# are the plain integer vectors of one length that R makes; any other
# POSIXlt goes through as.Date(), which reads it the same way.
weeks_from_posixlt <- function(x, template, ...) {
  check_dots_unused(..., input = x)
  fields <- unclass(x)
  n <- length(fields$year)
  plain <- length(fields) >= 9L && is.integer(fields$mday) && is.integer(fields$mon) &&
    is.integer(fields$year) && length(fields$mday) == n && length(fields$mon) == n &&
    length(fields$isdst) == n
  if (!plain) return(keep_names(native_group_dates(as.Date(x), template), x))
  indices <- native_group_posixlt_dates(fields$mday, fields$mon, fields$year, week_firstday(template))
  keep_names(new_weeks(indices, template), x)
}

# Text is read as dates and ISO 8601 week labels, or in the layout
# `format` (layouts.R).
weeks_from_text <- function(x, template, ..., format = NULL) {
  check_dots_unused(..., input = x)
  indices <- if (is.null(format)) read_week_text(x, template) else read_week_layout(x, format, template)
  keep_names(new_weeks(indices, template), x)
}

# Factors are read through their levels, each level once.
weeks_from_factor <- function(x, template, ..., format = NULL) {
  check_dots_unused(..., input = x)
  indices <- if (is.null(format)) {
    read_week_levels(x, function(text) read_week_text(text, template))
  } else {
    read_week_layout(x, format, template)
  }
  keep_names(new_weeks(indices, template), x)
}

# Numbers could be weeks written YYYYWW, day counts or spreadsheet serials:
# no guess is safe, so the message shows each conversion.
# All-NA numbers are missing weeks, as all-NA logicals are.
weeks_from_number <- function(x, template, ..., format = NULL) {
  if (!is_missing_values(x)) abort_numeric_weeks(x, template, format)
  weeks_from_logical(x, template, ..., format = format)
}

# All-NA logical vectors are missing weeks (as in as_isoweek(NA)); TRUE and
# FALSE are not weeks.
weeks_from_logical <- function(x, template, ..., format = NULL) {
  check_dots_unused(..., input = x)
  if (!is_missing_values(x)) weeks_from_other(x, template)
  if (!is.null(format)) check_week_layout(format)
  keep_names(new_weeks(rep(NA_integer_, length(x)), template), x)
}

# A week of one grid becomes the week of the other grid that holds its
# fourth day: the one that shares most of its days. Labels carry over
# between grids whose week-years start within a few days of each other (ISO
# and epi weeks, say), though not next to New Year in every year. On grids
# f and g it is always a shift by floor((f + 3 - g) / 7) weeks, -1, 0 or 1.
weeks_from_weeks <- function(x, template, ...) {
  check_dots_unused(..., input = x)
  if (same_kind(x, template)) return(x)
  shift <- (week_firstday(x) + 3L - week_firstday(template)) %/% 7L
  indices <- as.vector(unclass(week_indices(x)))
  if (shift != 0L) indices <- shift_indices(indices, shift)
  keep_names(new_weeks(indices, template), x)
}

weeks_from_other <- function(x, template, ...) {
  abort_argument(
    bullets(sprintf("Can't make %s from %s.", week_kind(template), describe_class(x)),
            i = paste("Give dates (Date, POSIXct, POSIXlt), weeks, or text of \"YYYY-MM-DD\"",
                      "dates or \"YYYY-Www\" weeks.")),
    "x"
  )
}

# Constructors take no arguments beyond their own; a misspelt one (firstday
# given to as_isoweek(), say) is an error, not silently dropped. `format`
# is the layout of text, and meaningless for other input.
check_dots_unused <- function(..., input = NULL) {
  if (!...length()) return(invisible())
  names <- names(list(...))
  if ("format" %in% names) {
    abort_argument(bullets(sprintf("Can't use `format` with %s.", describe_class(input)),
                           i = "`format` is the layout of week text; other input needs none."),
                   "format")
  }
  what <- if (is.null(names) || !all(nzchar(names))) "an unnamed argument"
          else name_list(names, quote = "`")
  abort_argument(sprintf("Can't use %s here: it is not an argument of this function.", what),
                 if (is.null(names)) "..." else names[[1L]])
}

shift_indices <- function(indices, by) {
  shifted <- native_shift_weeks(indices, by)
  if (shifted$position > 0) {
    abort_argument(
      bullets("Weeks move by whole numbers of weeks only.",
              x = sprintf("Element %.0f of the shift is %s.", shifted$position,
                          format(by[[shifted$position]], digits = 15))),
      "by", position = shifted$position
    )
  }
  shifted$value
}

# Zones that are UTC by another name need no time-zone database at all.
utc_zones <- c("UTC", "GMT", "Etc/UTC", "Etc/GMT", "Etc/Universal", "Etc/Zulu", "Zulu",
               "Universal", "GMT0", "Etc/GMT0", "Etc/GMT+0", "Etc/GMT-0")

# The calendar date of each instant in the object's own time zone (the
# session's where it has none), grouped into weeks.
posixct_week_indices <- function(x, firstday) {
  tz <- posixct_zone(x)
  # The routines read the numbers and ignore the attributes, so a double
  # POSIXct goes in as it is, uncopied.
  seconds <- if (is.double(x)) x else as.double(x)
  if (tz %in% utc_zones) return(native_group_utc_seconds(seconds, firstday))

  # The zone's offsets as learnt so far (zones.R) answer most calls whole;
  # the instants they do not cover are answered once the table covers their
  # days, and those beyond its window through POSIXlt one by one.
  table <- zone_table(tz)
  if (zone_table_days(table) == 0) {
    # Nothing learnt yet: learn the data's span before the first pass.
    span <- native_utc_day_span(seconds)
    if (length(span)) table <- zone_table_covering(tz, table, span[1], span[2])
  }
  weeks <- native_group_zoned_seconds(seconds, table, firstday)
  unresolved <- attr(weeks, "unresolved")
  if (is.null(unresolved)) return(weeks)
  attr(weeks, "unresolved") <- NULL
  rest <- as.vector(seconds)[unresolved]
  span <- native_utc_day_span(rest)
  table <- zone_table_covering(tz, table, span[1], span[2])
  regrouped <- native_group_zoned_seconds(rest, table, firstday)
  beyond <- attr(regrouped, "unresolved")
  weeks[unresolved] <- as.vector(regrouped)
  if (length(beyond)) {
    weeks[unresolved[beyond]] <- posixlt_week_indices(rest[beyond], tz, firstday)
  }
  weeks
}

# The zone a POSIXct vector is shown in: its `tzone` attribute, or "" (the
# session's zone) where it has none.
posixct_zone <- function(x) {
  tz <- attr(x, "tzone")
  if (is.null(tz) || is.na(tz[1])) "" else tz[1]
}

posixlt_week_indices <- function(seconds, tz, firstday) {
  dates <- as.Date(as.POSIXlt(.POSIXct(as.vector(seconds), tz = tz)))
  template <- week_template("yearweek", firstday)
  as.vector(unclass(native_group_dates(dates, template)))
}
