#' Group dates into weeks
#'
#' `as_isoweek()`, `as_epiweek()` and `as_yearweek()` turn dates into week
#' vectors: ISO 8601 weeks (Monday to Sunday), epidemiological (MMWR) weeks
#' (Sunday to Saturday), or year-weeks that start on `firstday`.
#'
#' Every kind of week is labelled `"YYYY-Www"`: the year that holds the
#' week's fourth day (its *week-year*, which differs from the calendar year
#' of a few days around New Year), and the week's rank among the weeks whose
#' fourth day falls in that year. Years 0 to 9999 take four digits, other
#' years a sign and at least four digits (`"-0001-W52"`, `"+10000-W01"`).
#'
#' @param x Dates to group: a `Date` vector, a `POSIXct` or `POSIXlt`
#'   date-time (grouped by its calendar date in its own time zone, the
#'   session's where it has none), a week vector of any kind, or a character
#'   vector of `"YYYY-MM-DD"` dates and ISO 8601 week labels `"YYYY-Www"`,
#'   `"YYYYWww"`, `"YYYY-Www-D"` or `"YYYYWwwD"` (read in the kind of week
#'   being made; the day `D`, 1 to 7 from the week's first day, is checked and
#'   set aside). Text is read strictly: anything else is an error that names
#'   the first element that is not a date or a week, and, for text such as
#'   `"2020-53"`, `"53/2020"` or `"2021W5"`, the `format` that reads it or
#'   the label meant (and for `"2024-03"`, first that it looks like a
#'   month). `NA` stays `NA`.
#' @param firstday The weekday that starts every week: a whole number from 1
#'   (Monday) to 7 (Sunday), or a weekday name, full or in three letters, in
#'   any case (`"Wednesday"`, `"wed"`).
#' @param ... Passed on to methods. kivund's methods for text and factors
#'   take `format`, the layout of the text: `NULL` (the default) reads dates
#'   and ISO 8601 week labels as described above; a string such as `"%G%V"`
#'   (`"202053"`) or `"%G W%V"` (`"2020 W53"`) reads weeks written that way
#'   instead, strictly. `%G` is the week-year (four digits, or a sign and at
#'   least four digits), `%V` the two-digit week number (`%-V` one digit or
#'   two) and `%%` a percent sign; every other character stands for itself
#'   (see [format()][week-labels]). kivund's other methods take nothing
#'   more, and refuse what they don't use.
#'
#' @return A week vector of the length of `x`, with its names: an integer
#'   vector of week indices of class `"kivund_isoweek"`, `"kivund_epiweek"`,
#'   or `c("kivund_yearweek_<weekday>", "kivund_yearweek")`.
#'
#' @section Methods:
#' The three constructors are S3 generics with methods for `Date`,
#' `POSIXct`, `POSIXlt`, `character`, `factor` (read through its levels),
#' week vectors of every kind, and all-`NA` logical vectors. Numbers are
#' refused with a message that says how to convert them (`202053`-style
#' weeks, day counts, spreadsheet serials); the default method raises an
#' error of class `kivund_error_argument`. Another package can add a method for its own
#' class: `as_epiweek.myclass <- function(x, ...) as_epiweek(as.Date(x))`.
#'
#' @details A week vector given to another constructor becomes the week of
#'   the new kind that holds its fourth day, the week that shares most of
#'   its days: `as_isoweek(as_epiweek("2021-W01"))` is ISO week 2021-W01.
#'   Its label carries over where the two kinds start their week-years close
#'   together, but not always: next to New Year the week sharing most days
#'   can belong to the other week-year (`as_epiweek(as_isoweek("2026-W01"))`
#'   is epi week 2025-W53), and grids that start their years days apart
#'   number their weeks differently all year.
#'
#' @include native.R kinds.R
#' @seealso [make_isoweek()] to build weeks from a year and a week number,
#'   [week_start()] for the dates back, [format()][week-labels] for labels.
#' @examples
#' d <- as.Date(c("2020-12-31", "2021-01-01", "2021-01-03", NA))
#' as_isoweek(d)
#' as_epiweek(d)
#' as_yearweek(d, firstday = "Wednesday")
#'
#' # Labels read back exactly, in any ISO 8601 week form
#' as_isoweek(c("2020-W53", "2021W01", "2021-W01-7"))
#' identical(as_epiweek(format(as_epiweek(d))), as_epiweek(d))
#'
#' # A date-time's own time zone decides its day
#' as_isoweek(as.POSIXct("2021-01-03 23:30", tz = "America/New_York"))
#' @usage
#' as_isoweek(x, ...)
#' as_epiweek(x, ...)
#' as_yearweek(x, firstday = 1L, ...)
#' @evalRd week_rd_aliases("week-constructors")
#' @name week-constructors
NULL

#' @rdname week-constructors
#' @usage NULL
#' @export
as_isoweek <- constructor_generic("as_isoweek")

#' @rdname week-constructors
#' @usage NULL
#' @export
as_epiweek <- constructor_generic("as_epiweek")

#' @rdname week-constructors
#' @usage NULL
#' @export
as_yearweek <- constructor_generic("as_yearweek")
