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
make_isoweek <- function(year, week) make_weeks(year, week, week_template("isoweek"))

#' @rdname make-weeks
#' @export
make_epiweek <- function(year, week) make_weeks(year, week, week_template("epiweek"))

#' @rdname make-weeks
#' @export
make_yearweek <- function(year, week, firstday = 1L) {
  make_weeks(year, week, week_template("yearweek", check_firstday(firstday)))
}

make_weeks <- function(year, week, template) {
  year_values <- check_whole_numbers(year, "year")
  week_values <- check_whole_numbers(week, "week")
  n <- check_recycle(year = year, week = week)
  made <- native_make_weeks(year_values, week_values, week_firstday(template), n)
  if (made$position > 0) abort_unmade(year, week, made$position, made$problem, template)
  new_weeks(made$value, template)
}

abort_unmade <- function(year, week, position, problem, template) {
  at <- function(v) v[[if (length(v) == 1L) 1L else position]]
  where <- sprintf("Element %.0f (year %s, week %s)", position,
                   format(at(year), digits = 15), format(at(week), digits = 15))
  switch(problem,
    no_such_week = abort_kivund(
      bullets("`week` must be a week the year has.",
              x = sprintf("%s is not a week of %s.", where, week_kind(template))),
      "kivund_error_no_such_week", position = position, value = c(at(year), at(week))
    ),
    out_of_range = abort_kivund(
      bullets("`year` must be a year kivund can represent.",
              x = sprintf("%s is too far from 1970.", where)),
      "kivund_error_out_of_range", position = position, value = c(at(year), at(week))
    ),
    abort_argument(
      bullets("`year` and `week` must be whole numbers.", x = sprintf("%s is not.", where)),
      "year", position = position
    )
  )
}
