#' Build weeks from a week-year and a week number
#'
#' The inverse of [week_year()] and [week_number()]: week `week` of
#' week-year `year`, in the kind of week named by the function.
#'
#' @param year,week Whole numbers, integer or double. Each has length 1 or
#'   one common length (the tidyverse's recycling rule). `NA` in either gives
#'   `NA`. A week that the year does not have (week 0, or week 53 of a
#'   52-week year) is an error that names the element.
#' @inheritParams week-constructors
#' @return A week vector.
#' @examples
#' make_isoweek(2020, 53)
#' make_epiweek(2024, 1:3)
#' make_yearweek(c(2023, 2024), 1, firstday = "Sat")
#' try(make_isoweek(2021, 53))
#' @name make-weeks
NULL

#' @rdname make-weeks
#' @export
make_isoweek <- function(year, week) make_weeks(year, week, "kivund_isoweek", 1L)

#' @rdname make-weeks
#' @export
make_epiweek <- function(year, week) make_weeks(year, week, "kivund_epiweek", 7L)

#' @rdname make-weeks
#' @export
make_yearweek <- function(year, week, firstday = 1L) {
  make_weeks(year, week, "kivund_yearweek", check_firstday(firstday))
}

make_weeks <- function(year, week, type, firstday) {
  year_values <- check_whole_numbers(year, "year")
  week_values <- check_whole_numbers(week, "week")
  n <- check_recycle(year = year, week = week)
  template <- structure(integer(), class = week_tag(type, firstday))
  checked <- .Call(C_make_weeks, year_values, week_values, firstday, as.double(n))
  position <- checked[[2]]
  if (position > 0) {
    at <- function(v) v[[if (length(v) == 1L) 1L else position]]
    where <- sprintf("element %.0f (year %s, week %s)", position,
                     format(at(year), digits = 15), format(at(week), digits = 15))
    stop(switch(checked[[3]],
                NULL,
                sprintf("%s is not a week of %s.", where, week_kind(template)),
                sprintf("%s is too far from 1970 for kivund.", where),
                sprintf("%s: `year` and `week` must be whole numbers.", where)),
         call. = FALSE)
  }
  new_weeks(checked[[1]], template)
}
