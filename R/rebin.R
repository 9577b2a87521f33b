#' Move weekly counts to another kind of week
#'
#' ISO week 2024-W01 runs from Monday 1 January to Sunday 7 January; MMWR
#' week 2024-W01 from Sunday 31 December to Saturday 6 January. Relabelling
#' a count of one as the other (`as_epiweek(iso_week)`) keeps the count but
#' moves six of its seven days into another week than the label says.
#' `rebin_weeks()` moves counts by their days instead: each week's count is
#' spread over its seven days, and each target week gets the share of the
#' days it holds. ISO to MMWR, MMWR to ISO, any kind of week to any other;
#' and counts over other runs of days, such as the short weeks of Excel's
#' `WEEKNUM()` ([week_number_days()]) or monthly counts, to whole weeks.
#'
#' A count is spread evenly over its days, unless `profile` gives each
#' weekday a weight: counts that come mostly on weekdays (the day a case is
#' reported, say) are then spread mostly to weekdays. A profile from the
#' daily data of another year or place: the counts per weekday named by
#' weekday in English, in any order, such as `table(weekdays(report_date))`
#' in an English locale; a weekday the names leave out (no reports on
#' Sundays) weighs 0. Days whose weights are all 0 take an even share of
#' their period's count.
#'
#' The counts of each group add up to the same total as before. With
#' `whole = TRUE` the counts stay whole numbers and keep each group's total
#' exactly: each target week gets the whole part of its share, and the
#' units left over go to the weeks with the largest fractional parts (the
#' largest remainder method); of weeks with equal fractions, the earlier
#' week gets the unit first. Each week is then within one of its exact
#' share. Without it, the shares are fractions, and the totals agree up to
#' the rounding of double precision.
#'
#' The first and last target weeks of a series, and those beside a gap in
#' it, hold days the data don't cover: their counts are of fewer days.
#' `days_covered` says how many of each target week's seven days some
#' source period covers, as [week_days_covered()] does for a period of data;
#' mark or drop the weeks with fewer than 7.
#'
#' A source week or period that is missing (`NA`) can't be placed: its
#' count goes to a row whose `week` is `NA`, one per group, so that the
#' totals are kept. A missing count makes the target weeks it would reach
#' `NA`, as `sum()` does; with `whole = TRUE` the other weeks of its group
#' keep their own total, rounded. Rows of one group and week add up, as in
#' `dplyr::summarise()`.
#'
#' @inheritSection complete_season_weeks Series
#'
#' @param data A data frame (a tibble, a dplyr grouped data frame, a
#'   data.table) of counts.
#' @param week The column of weeks, of any kind, as a string or a bare name;
#'   or two columns of `Date`s, each row's first and last day, as
#'   `c(first, last)` (bare names or strings).
#' @param n The column of counts: numbers.
#' @param ... Names (strings or bare names) of columns that set apart
#'   series to move each on its own, such as a region. The groups of a
#'   dplyr grouped data frame count too.
#' @param to The kind of week to move the counts to: a week vector of that
#'   kind, such as `as_epiweek(NA)`, `as_isoweek(NA)` or
#'   `as_yearweek(NA, firstday = "Sat")`.
#' @param profile `NULL` to spread each count evenly over its days, or
#'   weights of the weekdays (numbers, at least 0, not all 0): seven, Monday
#'   first, or named by weekday (`"Monday"` or `"Mon"`, in any case) in any
#'   order, the weekdays not named weighing 0.
#' @param whole `TRUE` to keep whole counts whole, each group's total kept
#'   exactly; the counts must then be whole numbers.
#' @return A data frame of the class of `data` (grouped the same way), a row
#'   per group and target week, sorted by group and week: the group columns,
#'   the weeks, of the kind of `to` (in the column `week` names, or in
#'   `week` when it names two columns of days), the counts (in the column
#'   `n` names; integer when they were and `whole = TRUE`, otherwise
#'   double), and `days_covered`, 1 to 7, the
#'   days of the week that source periods cover (`NA` in the row of missing
#'   weeks). A column of `data` kept in the result can't bear the name of
#'   one the function makes (`days_covered`, or `week` for two columns of
#'   days): an error of class `kivund_error_name_clash`. Errors of class
#'   `kivund_error_argument` name the argument or the first row at fault.
#' @seealso [week_number_days()] for the days of spreadsheet week numbers,
#'   [week_convention()] to find which kind of week a column holds.
#' @examples
#' iso <- data.frame(week = as_isoweek(c("2024-W01", "2024-W02", "2024-W03")),
#'                   n = c(10, 3, 5))
#' rebin_weeks(iso, week, n, to = as_epiweek(NA))
#' rebin_weeks(iso, week, n, to = as_epiweek(NA), whole = TRUE)
#'
#' # Most cases are reported on weekdays
#' rebin_weeks(iso, week, n, to = as_epiweek(NA),
#'             profile = c(Mon = 3, Tue = 3, Wed = 3, Thu = 3, Fri = 3, Sat = 1, Sun = 0))
#'
#' # Excel WEEKNUM() counts, Sunday start, moved to ISO weeks
#' sheet <- data.frame(year = c(2021, 2022, 2022), weeknum = c(53, 1, 2), n = c(2, 1, 9))
#' sheet <- cbind(sheet, week_number_days(sheet$year, sheet$weeknum, "weeknum_sunday"))
#' rebin_weeks(sheet, c(first, last), n, to = as_isoweek(NA))
#' @export
rebin_weeks <- function(data, week, n, ..., to, profile = NULL, whole = FALSE) {
  check_data_frame(data)
  period_at <- period_columns(substitute(week), data)
  count_at <- column_position(substitute(n), "n", data)
  by_at <- group_positions(substitute(list(...)), data, c(period_at, count_at))
  check_result_names(data, by_at, c(if (length(period_at) == 1L) c(week = period_at), n = count_at),
                     c(if (length(period_at) == 2L) "week", "days_covered"))
  if (missing(to) || !is_week(to)) {
    abort_argument(
      bullets(sprintf("`to` must be a week vector of the kind to move the counts to, not %s.",
                      if (missing(to)) "missing" else describe_class(to)),
              i = "Write `to = as_epiweek(NA)`, `as_isoweek(NA)` or `as_yearweek(NA, firstday = 6)`, say."),
      "to"
    )
  }
  weights <- check_profile(profile)
  whole <- check_flag(whole, "whole")
  counts <- number_column(data, count_at, "n", "counts (numbers)")
  if (is.logical(counts)) counts <- as.integer(counts)
  source <- source_periods(data, period_at)
  groups <- number_groups(.subset(data, by_at), nrow(data))
  counts <- unclass_names(counts)
  attributes(counts) <- NULL
  move <- function(order = NULL) {
    native_rebin_counts(groups$id, length(groups$first_row), source$first, source$last, source$firstday,
                        counts, weights, week_firstday(to), whole, order)
  }
  moved <- move()
  if (is.null(moved)) moved <- move(order(groups$id, source$first, method = "radix"))
  if (moved$position > 0) abort_unmovable(moved$position, moved$problem, period_at, count_at, data)
  cells <- moved$value
  # The cells come sorted by group: each group's values repeated.
  group_rows <- rep.int(groups$first_row, cells$per_group)
  weekly <- list(new_weeks(cells$week, to[0]), cells$n, cells$days)
  names(weekly) <- c(if (length(period_at) == 1L) names(data)[period_at] else "week", names(data)[count_at],
                     "days_covered")
  new_frame_like(c(group_columns(data, by_at, group_rows), weekly), data)
}

# The position of the column of weeks, or of the two columns of first and
# last days, that `week` names: c(first, last), c("first", "last") or one
# name.
period_columns <- function(expr, data) {
  if (is.call(expr) && identical(expr[[1L]], as.name("c"))) {
    parts <- as.list(expr)[-1L]
    if (length(parts) != 2L) {
      abort_argument("`week` must name a column of weeks, or two columns of days as `c(first, last)`.",
                     "week")
    }
    return(vapply(parts, column_position, 1L, arg = "week", data = data))
  }
  if (is.character(expr) && length(expr) == 2L) {
    return(vapply(expr, column_position, 1L, arg = "week", data = data, USE.NAMES = FALSE))
  }
  column_position(expr, "week", data)
}

# list(first, last, firstday): week indices and their firstday (`last`
# NULL), or first and last day numbers (firstday 0).
source_periods <- function(data, period_at) {
  if (length(period_at) == 1L) {
    weeks <- if (inherits(.subset2(data, period_at), "Date")) {
      week_column(data, period_at, fix = "For counts of days, give each row's first and last day: `c(first, last)`.")
    } else {
      week_column(data, period_at)
    }
    return(list(first = unclass_names(as.vector(unclass(week_indices(weeks)))), last = NULL,
                firstday = week_firstday(weeks)))
  }
  days <- lapply(period_at, function(at) {
    x <- .subset2(data, at)
    if (!inherits(x, "Date")) {
      abort_argument(sprintf("`week` must name two columns of Dates, but %s holds %s.",
                             quote_value(names(data)[[at]]), describe_class(x)), "week")
    }
    x <- unclass(x)
    attributes(x) <- NULL
    x
  })
  list(first = days[[1L]], last = days[[2L]], firstday = 0L)
}

# Seven weights of the weekdays, Monday first, or NULL. Named weights may
# leave weekdays out, which then weigh 0.
check_profile <- function(profile) {
  if (is.null(profile)) return(NULL)
  weights <- if (is.numeric(profile) && !is.list(profile)) as.double(unclass(profile))
  named <- names(profile)
  ok <- length(weights) >= 1L && length(weights) <= 7L && !anyNA(weights) && all(is.finite(weights)) &&
    all(weights >= 0) && sum(weights) > 0 && (length(weights) == 7L || !is.null(named))
  if (ok && !is.null(named)) {
    day <- match(tolower(named), weekday_names)
    day[is.na(day)] <- match(tolower(named[is.na(day)]), weekday_abbreviations)
    ok <- !anyNA(day) && !anyDuplicated(day)
    if (ok) weights <- replace(numeric(7L), day, weights)
  }
  if (!ok) {
    abort_argument(
      bullets(sprintf("`profile` must be seven weights of the weekdays (numbers at least 0, not all 0), not %s.",
                      describe_value(profile)),
              i = "Give them Monday first, or named by weekday: c(Mon = 3, Tue = 3, ..., Sun = 1)."),
      "profile"
    )
  }
  weights
}

abort_unmovable <- function(position, problem, period_at, count_at, data) {
  row <- sprintf("Row %.0f", position)
  days <- function(i) format(.subset2(data, period_at[[i]])[[position]])
  switch(problem,
    reversed = abort_argument(
      bullets("Each row's first day must not be after its last.",
              x = sprintf("%s runs from %s to %s.", row, days(1L), days(2L))),
      "week", position = position),
    half_missing = abort_argument(
      bullets("Each row's first and last day must both be known, or both missing.",
              x = sprintf("%s runs from %s to %s.", row, days(1L), days(2L))),
      "week", position = position),
    out_of_range = abort_kivund(
      bullets("Days must lie within the range of weeks.", x = sprintf("%s is too far from 1970.", row)),
      c("kivund_error_out_of_range", "kivund_error_argument"), arg = "week", position = position),
    infinite = abort_argument(
      bullets("`n` must hold finite counts.", x = sprintf("%s has %s.", row,
                                                          format(.subset2(data, count_at)[[position]]))),
      "n", position = position),
    not_whole = abort_argument(
      bullets("`n` must hold whole numbers when `whole = TRUE`.",
              x = sprintf("%s has %s.", row, format(.subset2(data, count_at)[[position]], digits = 15)),
              i = "Leave `whole = FALSE` to move fractions."),
      "n", position = position)
  )
}
