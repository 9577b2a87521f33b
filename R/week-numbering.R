# Week numbers as other software writes them: the numbering systems kivund
# knows, in one table, and the days a year and week number name in each.

# Every numbering system, keyed by the name users give it. `numbering` is
# the native code: 0 the whole weeks of a week grid (the kinds of week), 1
# Excel's WEEKNUM(), 2 strftime's %U and %W. `firstday` is the weekday the
# weeks start on. `convention` marks the systems week_convention() tries,
# in the order it breaks ties: year-weeks starting on Monday and on Sunday
# are the ISO and epi weeks again, and are not tried twice.
week_systems <- local({
  grids <- data.frame(
    system = sub("^kivund_", "", week_kinds$class),
    numbering = 0L,
    firstday = week_kinds$firstday,
    name = ifelse(week_kinds$type == "epiweek", "epi weeks (MMWR)", week_kinds$name),
    read_with = sprintf("make_%s(year, week%s)", week_kinds$type,
                        ifelse(week_kinds$type == "yearweek",
                               sprintf(", firstday = %d", week_kinds$firstday), "")),
    stringsAsFactors = FALSE
  )
  partial <- data.frame(
    system = c("weeknum_sunday", "weeknum_monday", "%U", "%W"),
    numbering = c(1L, 1L, 2L, 2L),
    firstday = c(7L, 1L, 7L, 1L),
    name = c("Excel WEEKNUM, Sunday start", "Excel WEEKNUM, Monday start",
             "strftime %U (Sunday start, week 0 first)", "strftime %W (Monday start, week 0 first)"),
    stringsAsFactors = FALSE
  )
  partial$read_with <- sprintf("week_number_days(year, week, \"%s\")", partial$system)
  systems <- rbind(grids, partial)
  tie_order <- c("isoweek", "epiweek", partial$system,
                 paste0("yearweek_", weekday_names[2:6]))
  systems$convention <- match(systems$system, tie_order)
  systems
})

# The conventions week_convention() tries, in its order for ties.
convention_systems <- week_systems[order(week_systems$convention), , drop = FALSE]
convention_systems <- convention_systems[!is.na(convention_systems$convention), , drop = FALSE]
rownames(convention_systems) <- NULL

#' The days of week numbers from other software
#'
#' Spreadsheets and `strftime()` number the weeks of a calendar year in ways
#' whose first and last weeks are short: Excel's `WEEKNUM()` makes week 1 the
#' week that holds 1 January, Sunday to Saturday (or Monday to Sunday), cut
#' at the start and the end of the year, so 31 December and 1 January are
#' in two different weeks, each perhaps a day long; `strftime()`'s `%U`
#' (Sunday start) and `%W` (Monday start) count week 1 from the year's
#' first Sunday (or Monday), and the days before it are week 0. Counts in
#' such weeks are counts of fewer than seven days, not of whole weeks.
#' `week_number_days()` gives each week's exact days, a first and a last
#' date, which [rebin_weeks()] moves onto whole weeks of any kind.
#'
#' The systems, by the name `system` takes:
#'
#' | `system` | weeks | numbers | year |
#' |---|---|---|---|
#' | `"weeknum_sunday"` | Excel's `WEEKNUM(date)` or `WEEKNUM(date, 1)`: Sunday to Saturday, week 1 holds 1 January | 1 to 53, or 54 in a leap year that starts on a Saturday | calendar year |
#' | `"weeknum_monday"` | `WEEKNUM(date, 2)`: Monday to Sunday, week 1 holds 1 January | 1 to 53, or 54 in a leap year that starts on a Sunday | calendar year |
#' | `"%U"` | `format(date, "%U")`: Sunday to Saturday, week 1 starts on the first Sunday | 0 (not when 1 January is a Sunday) to 52 or 53 | calendar year, `%Y` |
#' | `"%W"` | `format(date, "%W")`: Monday to Sunday, week 1 starts on the first Monday | 0 (not when 1 January is a Monday) to 52 or 53 | calendar year, `%Y` |
#' | `"isoweek"`, `"epiweek"`, `"yearweek_tuesday"`, ... | whole weeks of that kind, as [make_isoweek()] and its siblings make them | 1 to 52 or 53 | week-year |
#'
#' The whole-week systems are there so that every convention
#' [week_convention()] names can be read the same way; for them,
#' [make_isoweek()] and its siblings give weeks directly.
#'
#' @param year,week Whole numbers, integer or double, each of length 1 or
#'   one common length. `NA` in either gives `NA` days.
#' @param system The numbering system, a name from the table above.
#' @return A data frame with a row per element and two `Date` columns,
#'   `first` and `last`: the first and last day of each week. A week the
#'   system does not have in that year (week 0 of a year that starts on the
#'   system's first weekday, week 54 of most years, week 53 of a 52-week
#'   year) is an error of class `kivund_error_no_such_week` that names the
#'   element; a fraction is an error of class `kivund_error_argument`.
#' @seealso [week_convention()] to find which system a column follows;
#'   [rebin_weeks()] to move counts from these days to whole weeks.
#' @examples
#' # WEEKNUM() of 2021-12-31 and of 2022-01-01 (a Saturday): weeks 53 and 1
#' week_number_days(c(2021, 2022), c(53, 1), "weeknum_sunday")
#' # format(as.Date("2023-01-01"), "%U") is "01": 2023 starts on a Sunday,
#' # and has no week 0
#' week_number_days(2023, 1:2, "%U")
#' try(week_number_days(2023, 0, "%U"))
#' # %W's week 0 of 2023 is its first day, a Sunday
#' week_number_days(2023, 0:1, "%W")
#' @export
week_number_days <- function(year, week, system) {
  rule <- week_system(system)
  year_values <- check_whole_numbers(year, "year")
  week_values <- check_whole_numbers(week, "week")
  n <- check_recycle(year = year, week = week)
  days <- native_days_of_week_numbers(year_values, week_values, rule$numbering, rule$firstday)
  at <- function(v, position) v[[if (length(v) == 1L) 1L else position]]
  where <- function(position) {
    sprintf("Element %.0f (year %s, week %s)", position, format(at(year, position), digits = 15),
            format(at(week, position), digits = 15))
  }
  if (days$position > 0) {
    abort_argument(bullets("`year` and `week` must be whole numbers.",
                           x = sprintf("%s is not.", where(days$position))),
                   "year", position = days$position)
  }
  first <- days$value$first
  if (n > 0L && anyNA(first)) {
    lacking <- which(is.na(first) & !is.na(rep_len(year_values, n)) & !is.na(rep_len(week_values, n)))
    if (length(lacking)) {
      position <- lacking[[1L]]
      abort_kivund(
        bullets("`week` must be a week the year has.",
                x = sprintf("%s is not a week of %s.", where(position), rule$name)),
        "kivund_error_no_such_week", position = position,
        value = c(at(year, position), at(week, position))
      )
    }
  }
  as_day_frame(first, days$value$last)
}

# The row of week_systems that `system` names.
week_system <- function(system) {
  check_choice(system, week_systems$system, "system")
  as.list(week_systems[match(system, week_systems$system), , drop = FALSE])
}

# Two columns of base R Dates (doubles, as base R makes them) from day
# numbers.
as_day_frame <- function(first, last) {
  as_date <- function(days) structure(as.double(days), class = "Date")
  data.frame(first = as_date(first), last = as_date(last))
}
