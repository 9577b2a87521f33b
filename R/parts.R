#' Parts of a week
#'
#' `week_year()` and `week_number()` are the two parts of a week's label:
#' the year that holds its fourth day and its number within that year.
#' `week_start()` is the week's first day (the same as `as.Date()`), and
#' `week_end()` its last.
#'
#' `as.POSIXct()` and `as.POSIXlt()` give each week's first instant:
#' midnight starting its first day in the time zone `tz`. The default is
#' UTC, as for base R's `as.POSIXct()` of a Date, so `as.POSIXct(w)` is
#' `as.POSIXct(week_start(w))`; write `tz = ""` for the session's zone, or
#' a zone's name. On a day whose clocks skip midnight (they go from
#' 23:59:59 to 01:00 in America/Santiago on 2020-09-06), the week starts at
#' the instant they jump past it, 01:00; where they show midnight twice, at
#' the earlier. So `as_isoweek(as.POSIXct(w, tz = tz))` is always `w`
#' again. (Base R guesses at skipped times: R 4.2 puts that midnight at
#' 23:00 the evening before, in the week before.) A week that starts on a
#' day the zone skipped whole (Samoa's 2011-12-30) has no first instant: the
#' error is of class `kivund_error_no_midnight`.
#'
#' For every date, the `week_year()` and `week_number()` of its ISO week are
#' `lubridate::isoyear()` and `lubridate::isoweek()`, and of its epi week
#' `lubridate::epiyear()` and `lubridate::epiweek()`.
#'
#' @param x A week vector.
#' @param tz A time-zone name, `"UTC"` by default, or `""` for the session's
#'   zone.
#' @param ... Unused; for the `as.Date()`, `as.POSIXct()` and `as.POSIXlt()`
#'   generics.
#' @return `week_year()`, `week_number()`: integer vectors. `week_start()`,
#'   `week_end()`, `as.Date()`: `Date` vectors (stored as doubles, as base
#'   R's own). `as.POSIXct()`: a `POSIXct` vector in zone `tz`;
#'   `as.POSIXlt()`: the same as `POSIXlt`. Names are kept.
#' @examples
#' w <- as_isoweek(as.Date("2021-01-01"))
#' week_year(w)
#' week_number(w)
#' week_start(w)
#' week_end(w)
#' as.POSIXct(w, tz = "America/New_York")
#' @usage
#' week_year(x)
#' week_number(x)
#' week_start(x)
#' week_end(x)
#' \method{as.Date}{kivund_isoweek}(x, ...)
#' \method{as.POSIXct}{kivund_isoweek}(x, tz = "UTC", ...)
#' \method{as.POSIXlt}{kivund_isoweek}(x, tz = "UTC", ...)
#' @evalRd week_rd_aliases("week-parts")
#' @name week-parts
NULL

#' @rdname week-parts
#' @usage NULL
#' @export
week_year <- function(x) week_part(x, 0L)

#' @rdname week-parts
#' @usage NULL
#' @export
week_number <- function(x) week_part(x, 1L)

week_part <- function(x, part) {
  check_week(x, "x")
  keep_names(native_week_part(week_indices(x), week_firstday(x), part), x)
}

#' @rdname week-parts
#' @usage NULL
#' @export
week_start <- function(x) {
  check_week(x, "x")
  week_start_dates(x)
}

#' @rdname week-parts
#' @usage NULL
#' @export
week_end <- function(x) {
  check_week(x, "x")
  week_start_dates(x) + 6
}

# The native routines return integer-stored Dates; base R's own Dates are
# doubles, and vctrs and dplyr::if_else() refuse to mix the two.
week_start_dates <- function(x) {
  days <- native_week_starts(week_indices(x), week_firstday(x))
  days <- as.double(days)
  oldClass(days) <- "Date"
  keep_names(days, x)
}

#' @noRd
as_date_week <- function(x, ...) week_start_dates(x)
