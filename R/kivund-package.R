#' kivund: weeks of dates, fast and exact
#'
#' kivund groups calendar dates into weeks and treats the weeks as a vector
#' type of their own. Three kinds of week share one encoding, an integer
#' week index tagged with the kind: ISO 8601 weeks (Monday to Sunday),
#' epidemiological (MMWR) weeks (Sunday to Saturday), and year-weeks that
#' start on any chosen weekday. Week index \eqn{w} on the grid whose weeks
#' start on weekday \eqn{f} (1 Monday to 7 Sunday) covers the days
#' \eqn{7w + f - 4} to \eqn{7w + f + 2}, counted from 1970-01-01.
#'
#' @section Making weeks:
#' [as_isoweek()], [as_epiweek()] and [as_yearweek()] group dates,
#' date-times, date strings and week labels; [make_isoweek()] and its
#' siblings build weeks from a week-year and a week number.
#'
#' @section Reading and writing labels:
#' [format()][week-labels] writes `"YYYY-Www"` labels; the constructors
#' read them back, exactly.
#'
#' @section Parts of a week:
#' [week_year()], [week_number()], [week_start()] and [week_end()].
#'
#' @section Vector methods:
#' Arithmetic, comparison, summaries, sequences and the tidyverse:
#' [week-arithmetic], [week-summaries], [seq.kivund_week][week-sequences],
#' [week-vectors].
#'
#' @section Plots:
#' [scale_x_week()] and [scale_y_week()] for ggplot2, with the axis guide
#' [guide_axis_week()] and the label styles of [week-axis-labels].
#'
#' @keywords internal
#' @useDynLib kivund, .registration = TRUE, .fixes = "C_"
#' @importFrom stats median quantile
"_PACKAGE"
