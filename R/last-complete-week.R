#' The last complete week of a date
#'
#' A weekly report written on a Thursday counts up to the last week whose
#' seven days are all over: `week_last_complete()` gives, for each date, the
#' last week of the kind of `kind` whose seven days all lie on or before
#' it. On Thursday 17 December 2026 that is ISO week 2026-W50 (Monday 7 to
#' Sunday 13 December) and MMWR week 2026-W49 (Sunday 6 to Saturday 12
#' December); on a week's last day, its own week.
#'
#' @param date Dates: a `Date`, a `POSIXct` or `POSIXlt` date-time (its
#'   calendar date in its own time zone, the session's where it has none),
#'   or text `"YYYY-MM-DD"`. `NA` gives `NA`.
#' @param kind A week vector whose kind the result takes, such as
#'   `as_epiweek(NA)` or `as_yearweek(NA, firstday = 3)`, as the week scales
#'   take it.
#' @return A week vector of the kind of `kind`, of the length of `date`,
#'   with its names.
#' @seealso [week_is_complete()] for the weeks a period of data covers in
#'   full.
#' @examples
#' report <- as.Date("2026-12-17")  # a Thursday
#' week_last_complete(report, as_isoweek(NA))
#' week_last_complete(report, as_epiweek(NA))
#' week_last_complete(c("2026-12-13", "2026-12-14"), as_isoweek(NA))
#' @export
week_last_complete <- function(date, kind) {
  if (missing(kind) || !is_week(kind)) {
    abort_argument(
      bullets(sprintf("`kind` must be a week vector, not %s.", if (missing(kind)) "missing" else describe_class(kind)),
              i = "Give the kind of week the report counts in, such as `kind = as_epiweek(NA)`."),
      "kind"
    )
  }
  days <- calendar_days(date, "date")
  # The week that holds the next day, less one: the last week that ends on
  # or before the date.
  next_week <- native_group_dates(structure(days + 1, class = "Date"), kind[0])
  keep_names(new_weeks(shift_indices(as.vector(unclass(next_week)), -1L), kind[0]), date)
}
