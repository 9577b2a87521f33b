#' Label styles for week scales
#'
#' Functions for the `labels` argument of [scale_x_week()] and the other week
#' scales; each returns a function from weeks to labels.
#'
#' * `label_week_number()`, the default on axes: week numbers, with the
#'   week-year written under the first label and under each label where the
#'   year changes ("W52", "W53", "W01" over "2021"), as surveillance reports
#'   draw weekly axes. When every label is week 1 (breaks a year or more
#'   apart), the years alone, one line each.
#' * `label_week_start()`: the first day of each week in a [strftime()]
#'   layout, "4 Jan" by default (in the session's language), with the
#'   calendar year of that day under the first label and under each label
#'   where it changes, unless the layout writes the year itself (`%Y`,
#'   `%y`...). On an axis, labels of days step evenly (every 28 days, say),
#'   across week 53 as elsewhere.
#' * `label_week()`: `"YYYY-Www"` labels, or another week layout
#'   ([format()][week-labels]); the default on legends.
#'
#' @param prefix Text written before the week number.
#' @param format For `label_week_start()`, a [strftime()] layout of the
#'   week's first day; a leading space (as `%e` writes before days 1 to 9)
#'   is dropped. For `label_week()`, a week layout of `%G`, `%V` and text, or
#'   `NULL` for `"YYYY-Www"`.
#' @return A function that takes a week vector and returns a character
#'   vector of labels (`NA` for missing weeks).
#' @examples
#' w <- as_epiweek(c("2020-W52", "2020-W53", "2021-W01", "2021-W02"))
#' label_week_number()(w)
#' label_week_start()(w)
#' label_week_start("%d/%m")(w)
#' label_week()(w)
#' label_week(format = "%G W%V")(w)
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' counts <- data.frame(week = seq(as_epiweek("2020-W45"), by = 1, length.out = 12),
#'                      n = c(3, 5, 8, 13, 21, 25, 22, 18, 12, 9, 5, 2))
#' ggplot(counts, aes(week, n)) + geom_col()
#' ggplot(counts, aes(week, n)) + geom_col() + scale_x_week(labels = label_week_start())
#' ggplot(counts, aes(week, n)) + geom_col() + scale_x_week(labels = label_week())
#' @name week-axis-labels
NULL

#' @rdname week-axis-labels
#' @export
label_week_number <- function(prefix = "W") {
  check_string(prefix, "prefix")
  week_labels_function(function(x) {
    x <- label_weeks(x)
    labels <- rep(NA_character_, length(x))
    known <- which(!is.na(x))
    if (!length(known)) return(labels)
    weeks <- x[known]
    years <- as.character(week_year(weeks))
    if (all(week_number(weeks) == 1L)) {
      labels[known] <- years
      return(labels)
    }
    numbers <- paste0(prefix, formatC(week_number(weeks), width = 2L, flag = "0"))
    labels[known] <- with_year_changes(numbers, years)
    labels
  }, prefix = prefix)
}

#' @rdname week-axis-labels
#' @export
label_week_start <- function(format = "%e %b") {
  check_string(format, "format")
  # A layout that writes the year itself needs no second line.
  shows_year <- grepl("%[EO]?[YyGgCDFcx]", gsub("%%", "", format, fixed = TRUE))
  week_labels_function(function(x) {
    starts <- week_start(label_weeks(x))
    labels <- sub("^ ", "", base::format(starts, format))
    known <- which(!is.na(starts))
    if (!shows_year && length(known)) {
      labels[known] <- with_year_changes(labels[known], base::format(starts[known], "%Y"))
    }
    labels
  }, anchor = "even")
}

#' @rdname week-axis-labels
#' @export
label_week <- function(format = NULL) {
  if (!is.null(format)) check_week_layout(format)
  layout <- format
  week_labels_function(function(x) base::format(label_weeks(x), format = layout))
}

# The year on a second line under the first label and under each label
# where it changes, in the order the breaks come (reversed on a reversed
# axis).
with_year_changes <- function(labels, years) {
  changes <- c(TRUE, years[-1L] != years[-length(years)])
  labels[changes] <- paste0(labels[changes], "\n", years[changes])
  labels
}

# Label functions of kivund say how the axis should step between the weeks
# it labels (step_plan()): week numbers step on the same numbers every year
# ("cycle"), days step evenly ("even"). Functions from elsewhere are taken
# to label weeks as week numbers do.
week_labels_function <- function(fun, anchor = "cycle", prefix = NULL) {
  structure(fun, kivund_labels = TRUE, kivund_anchor = anchor, kivund_prefix = prefix)
}

label_anchor <- function(labels) attr(labels, "kivund_anchor") %||% "cycle"

# Weeks to label: week vectors, or the positions of a week scale's breaks as
# a secondary axis passes them.
label_weeks <- function(x) {
  if (inherits(x, "kivund_week_position")) return(weeks_at_positions(x))
  check_week(x, "x")
}
