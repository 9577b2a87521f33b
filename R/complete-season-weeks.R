# Weekly counts completed for season charts and baselines.

#' Complete weekly counts per season
#'
#' Weekly counts leave out the weeks without cases; on a season chart
#' (`scale_x_week(season = 40)`) a line then runs straight over them, and a
#' baseline ([season_baseline()]) misses them. `complete_season_weeks()`
#' adds a row for every week from the first week (`from`, or the data's
#' earliest week) to the last (`to`, such as the week of the report, or the
#' data's latest week), for every series: every combination of the values of
#' the columns in `...` (and of the groups of a dplyr grouped data frame)
#' present in the data. A series has every week of that span, in every
#' season, also the seasons where it has no rows at all, and the season
#' under way before its first case.
#'
#' The rows of `data` are kept as they are, columns,
#' classes and names untouched, rows outside the span and rows whose week
#' is `NA` included; the added rows carry their series' values in the
#' columns of `...`, their week, the `fill` value in the columns `fill`
#' names and `NA` in every other column. The result is sorted by series (in
#' the order of their values) and week. Each (series, week) the span covers
#' is in it once, unless `data` itself holds it more than once.
#'
#' @section Series:
#' The columns `...` names (each a string or a bare name naming exactly one
#' column of `data`) and the groups of a dplyr grouped data frame set series
#' apart. Series are told apart by their values alone, whatever the values
#' and the columns' names, as [match()] tells values apart: `NA` is a value
#' of its own, and one text in two encodings one value; factors, dates,
#' date-times and weeks count by what they hold, other classes as
#' [match()] compares them, and a data-frame column by its columns. A list
#' column can't set series apart (an error of class
#' `kivund_error_argument`). Series come in the order of their values, as
#' [order()] sorts them: factors by their levels, `NA` last. The result has
#' the class of `data`: a tibble, a data.table, or a dplyr grouped data
#' frame grouped again by its groups.
#'
#' @section Week 53:
#' Only weeks that exist are added: a season without a week 53 has no row
#' for it, and weeks 52 and 1 are next to each other in its rows, as they
#' are in the calendar. So sums by week, rolling sums over weeks
#' (`slider::slide_index_dbl(n, week, sum, .before = 3)`), `pivot_wider()`
#' and [season_baseline()] read every season as it is, with no extra row
#' and no `NA`. On a season axis that has a W53 slot (when a season drawn
#' has a week 53), the line of a season without one runs from its W52 to
#' its W01 across the empty slot, as a line runs between any two weeks it
#' joins; it draws no value there (it crosses the slot at the mean of the
#' two weeks, the value [season_baseline()] compares week 53 with by
#' default). To leave the slot empty, draw each such season as two lines,
#' split where its weeks stand one slot further than their place in the
#' season: `aes(colour = week_season(week), group =
#' interaction(week_season(week), week_of_season(week, slots = TRUE) >
#' week_of_season(week)))`.
#'
#' @param data A data frame (a tibble, a dplyr grouped data frame, a
#'   data.table) of weekly counts.
#' @param week The name of the column of weeks, as a string or a bare name.
#' @param ... Names (strings or bare names) of columns that set series apart,
#'   such as a region. The groups of a dplyr grouped data frame count too.
#' @param fill A list of values named by column, such as
#'   `list(cases = 0)`: the value of that column in the added rows. Columns
#'   it does not name get `NA`. Each value is one value of the column's
#'   type.
#' @param from,to The first and the last week to complete (weeks of the kind
#'   of `week`, or their labels); `NULL` for the earliest and the latest week
#'   in `data`. Rows of `data` outside them are kept as they are. Weeks
#'   after the last week counted are not known to be zero: give `to` the
#'   week of the report.
#' @return `data` with the missing weeks added, sorted by series and week,
#'   of the same class (grouped the same way).
#' @seealso [season_baseline()] for the band of earlier seasons,
#'   [week_season()] for each week's season.
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' counts <- data.frame(week = as_isoweek(c("2019-W50", "2019-W52", "2020-W01",
#'                                          "2020-W50", "2020-W53", "2021-W01")),
#'                      n = c(5, 8, 9, 4, 7, 6))
#' full <- complete_season_weeks(counts, week, fill = list(n = 0))
#' full
#' ggplot(full, aes(week, n, colour = week_season(week))) + geom_line() +
#'   scale_x_week(season = 40)
#' @export
complete_season_weeks <- function(data, week, ..., fill = list(), from = NULL, to = NULL) {
  check_data_frame(data)
  week_at <- column_position(substitute(week), "week", data)
  by_at <- group_positions(substitute(list(...)), data, week_at)
  weeks <- week_column(data, week_at)
  fills <- check_fill(fill, data, c(week_at, by_at))
  span <- week_span(weeks, from, to)
  if (is.null(span)) return(data)

  series <- number_groups(.subset(data, by_at), nrow(data))
  index <- as.integer(unclass_names(unclass(weeks)))
  # With no week missing, the rows are still sorted, as the result always is.
  added <- native_missing_series_weeks(series$id, index, length(series$first_row), span[[1L]], span[[2L]])

  n <- nrow(data)
  order_rows <- order(c(series$id, added$series), c(index, added$weeks), method = "radix")
  is_added <- order_rows > n
  # Rows of `data`, with NA for the added ones; their series' first row
  # gives the added rows the values of `...`.
  kept <- c(seq_len(n), rep(NA_integer_, length(added$series)))[order_rows]
  series_rows <- c(seq_len(n), series$first_row[added$series])[order_rows]
  columns <- lapply(seq_along(data), function(j) {
    column <- .subset2(data, j)
    if (j == week_at) return(new_weeks(c(index, added$weeks)[order_rows], weeks))
    rows <- if (j %in% by_at) series_rows else kept
    out <- take_rows(column, rows)
    if (!is.null(fills[[as.character(j)]])) out <- fill_rows(out, is_added, fills[[as.character(j)]])
    out
  })
  frame_with_rows(columns, data)
}

# `fill` as values keyed by column position.
check_fill <- function(fill, data, fixed) {
  if (!is.list(fill) || is.data.frame(fill) || (length(fill) && (is.null(names(fill)) ||
                                                                  any(!nzchar(names(fill)))))) {
    abort_argument(
      bullets(sprintf("`fill` must be a list of values named by column, not %s.", describe_class(fill)),
              i = "Write `fill = list(cases = 0)`: other columns of the added rows are NA."),
      "fill"
    )
  }
  out <- list()
  for (name in names(fill)) {
    at <- column_position(name, "fill", data)
    if (at %in% fixed) {
      abort_argument(sprintf("`fill` can't name the week column or a series column: %s.",
                             quote_value(name)), "fill")
    }
    value <- fill[[name]]
    if (length(value) != 1L) {
      abort_argument(sprintf("`fill` must give one value for %s, not %.0f.", quote_value(name),
                             length(value)), "fill")
    }
    out[[as.character(at)]] <- list(name = name, value = value)
  }
  out
}

# The first and last week to complete, as week indices; NULL when there is
# no week to complete.
week_span <- function(weeks, from, to) {
  bound <- function(value, arg) {
    if (is.null(value)) return(NULL)
    week <- if (is.character(value) && !is.object(value)) as_same_kind(value, weeks[0], arg = arg) else value
    if (!is_week(week) || length(week) != 1L || is.na(week)) {
      abort_argument(sprintf("`%s` must be one week, or its label, not %s.", arg, describe_class(value)), arg)
    }
    if (!same_kind(week, weeks)) {
      abort_kivund(sprintf("`%s` must be %s, as `week` is, not %s.", arg, week_kind(weeks), week_kind(week)),
                   c("kivund_error_mixed_kinds", "kivund_error_argument"), arg = arg,
                   x_kind = week_kind(weeks), y_kind = week_kind(week))
    }
    as.integer(unclass(week))
  }
  extremes <- native_week_extremes(week_indices(unclass_names(unclass(weeks))), TRUE)
  first <- bound(from, "from") %||% extremes[[1L]]
  last <- bound(to, "to") %||% extremes[[2L]]
  if (is.na(first) || is.na(last)) return(NULL)
  if (first > last) {
    abort_argument(sprintf("`from` must not be after `to`: %s is after %s.",
                           format(new_weeks(first, weeks[0])), format(new_weeks(last, weeks[0]))),
                   "from")
  }
  c(first, last)
}

# The fill value put into the added rows, refused where the column's type
# would change or the value would not be kept (a factor level it lacks).
fill_rows <- function(column, added, fill) {
  value <- fill$value
  if (is.integer(column) && !is.object(column) && is.double(value) && !is.object(value) &&
      !is.na(value) && value == trunc(value) && abs(value) <= .Machine$integer.max) {
    value <- as.integer(value)
  }
  out <- column
  # A value the column can't hold (a level a factor lacks) is refused below,
  # not warned of.
  suppressWarnings(out[added] <- value)
  if (!identical(typeof(out), typeof(column)) || !identical(class(out), class(column)) ||
      (!is.na(value) && anyNA(out[added]))) {
    abort_argument(
      bullets(sprintf("`fill` must give %s a value of its type.", quote_value(fill$name)),
              x = sprintf("The column is %s; the value is %s.", describe_class(column), describe_value(value))),
      "fill"
    )
  }
  out
}
