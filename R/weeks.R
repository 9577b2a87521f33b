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
#'   the first element that is not a date or a week. `NA` stays `NA`.
#' @param firstday The weekday that starts every week: a whole number from 1
#'   (Monday) to 7 (Sunday), or a weekday name, full or in three letters, in
#'   any case (`"Wednesday"`, `"wed"`).
#'
#' @return A week vector of the length of `x`, with its names: an integer
#'   vector of week indices of class `"kivund_isoweek"`, `"kivund_epiweek"`,
#'   or `c("kivund_yearweek_<weekday>", "kivund_yearweek")`.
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
#' @name week-constructors
NULL

#' @rdname week-constructors
#' @export
as_isoweek <- function(x, format = NULL) {
  if (!is.null(format)) return(group_weeks(x, "kivund_isoweek", 1L, format))
  # Plain Dates are recognised and grouped in one native call, NULL meaning
  # "not a plain Date": on short vectors R-level checks would cost more than
  # the grouping itself.
  weeks <- .Call(C_as_grouped_week_from_plain_date, x, "kivund_isoweek", 1L)
  if (is.null(weeks)) group_weeks(x, "kivund_isoweek", 1L) else weeks
}

#' @rdname week-constructors
#' @export
as_epiweek <- function(x, format = NULL) {
  if (!is.null(format)) return(group_weeks(x, "kivund_epiweek", 7L, format))
  weeks <- .Call(C_as_grouped_week_from_plain_date, x, "kivund_epiweek", 7L)
  if (is.null(weeks)) group_weeks(x, "kivund_epiweek", 7L) else weeks
}

#' @rdname week-constructors
#' @export
as_yearweek <- function(x, firstday = 1L, format = NULL) {
  firstday <- check_firstday(firstday)
  if (!is.null(format)) return(group_weeks(x, "kivund_yearweek", firstday, format))
  weeks <- .Call(C_as_grouped_week_from_plain_date, x, "kivund_yearweek", firstday)
  if (is.null(weeks)) group_weeks(x, "kivund_yearweek", firstday) else weeks
}

group_weeks <- function(x, type, firstday, format = NULL) {
  template <- structure(integer(), class = week_tag(type, firstday))
  weeks <- if (is.null(format)) input_week_indices(x, template, firstday)
           else read_week_layout(x, format, template)
  oldClass(weeks) <- oldClass(template)
  keep_names(weeks, x)
}

keep_names <- function(result, x) {
  nm <- names(x)
  if (!is.null(nm)) names(result) <- nm
  result
}

# Week indices on the grid of `firstday` read from dates and week labels;
# the first element that is neither stops everything with a message that
# quotes it.
read_week_text <- function(x, template, firstday) {
  checked <- .Call(C_parse_week_text, x, firstday)
  if (checked[[2]] > 0) stop_unreadable(x, checked[[2]], checked[[3]], template)
  checked[[1]]
}

stop_unreadable <- function(x, position, problem, template) {
  value <- x[[position]]
  where <- sprintf("element %.0f, \"%s\",", position, value)
  message <- switch(
    problem,
    sprintf("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\": %s is not one.", where),
    sprintf("`x` must hold weeks that exist: %s is not a week of %s (the year has %d).",
            where, week_kind(template), weeks_in_year(template, week_label_year(value))),
    sprintf("`x` must hold weeks kivund can represent: %s is too far from 1970.", where)
  )
  stop(message, call. = FALSE)
}

# The year written in a week label that was read up to its week number.
week_label_year <- function(label) as.numeric(sub("^([-+]?[0-9]+)-?W.*$", "\\1", label))

weeks_in_year <- function(template, year) {
  firstday <- week_firstday(template)
  first <- .Call(C_make_weeks, c(year, year + 1), 1L, firstday, 2)[[1]]
  diff(first)
}
