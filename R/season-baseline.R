#' The band of earlier seasons
#'
#' A season chart draws the current season over the range of the seasons
#' before it. `season_baseline()` makes that band: for each week of one
#' season (the latest in the data, or `season`) and each series (the values
#' of the columns in `...`, or the groups of a dplyr grouped data frame), the
#' mean, median, minimum, maximum and the quantiles `probs` of `value` in
#' the same week of the earlier seasons: the `seasons` seasons before it, or
#' the seasons given. The season itself never counts. The result is a tidy
#' table, one row per series and week of the season, ready for
#' [ggplot2::geom_ribbon()] on a season axis (`scale_x_week(season = 40)`).
#'
#' Weeks are compared by their week number: week 3 of the season 2026/27
#' with week 3 of 2025/26, 2024/25... A week without a row, or whose value is
#' `NA`, gives no value for its season: `seasons` counts the seasons that did.
#' Complete weekly counts first ([complete_season_weeks()]) where a week
#' without a row means no cases.
#'
#' @inheritSection complete_season_weeks Series
#'
#' @section Week 53:
#' Week 53 of a season that has it is compared with week 53 of earlier
#' seasons that have one, and with what `week53` chooses in those that have
#' not: `"neighbours"` (the default), the mean of their week 52 and the week
#' after it (week 1), so that the band runs on through week 53 with every
#' season in it and no notch; `"previous"`, their week 52; `"next"`, the
#' week after it; `"none"`, nothing, so that at week 53 the band holds only
#' the seasons with a week 53 (and is empty where none has).
#'
#' @param data A data frame (a tibble, a dplyr grouped data frame, a
#'   data.table) of weekly values, one row per series and week.
#' @param week,value The names of the column of weeks and of the column of
#'   numbers, as strings or bare names.
#' @param ... Names (strings or bare names) of columns that set series apart,
#'   such as a region, as for [complete_season_weeks()].
#' @param start The week number seasons start at, 1 to 52, as for
#'   [week_season()].
#' @param seasons How many seasons before `season` make the band (a whole
#'   number), or which (season names such as `c("2022/23", "2024/25")`, or a
#'   season vector).
#' @param season The season whose weeks the band is for: `NULL` for the
#'   latest season in the data, or a season name, year or season vector.
#' @param probs Probabilities of the quantiles, from 0 to 1: the columns
#'   `q25`, `q75` and so on.
#' @param week53 How week 53 is compared in seasons without one:
#'   `"neighbours"`, `"previous"`, `"next"` or `"none"`.
#' @return A data frame of the class of `data` (grouped the same way) with
#'   the columns of `...`,
#'   the week column (every week of the season), `seasons` (how many
#'   earlier seasons gave a value), `mean`, `median`, `min`, `max` and a
#'   column per quantile; `NA` where no season gave a value. A column of
#'   `data` kept in the result (the week, a series) can't bear one of the
#'   names the function makes (an error of class `kivund_error_name_clash`).
#' @seealso [complete_season_weeks()], [week_of_season()], [shift_season()].
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' weeks <- seq(make_season_isoweek(2019, 40), make_season_isoweek(2026, 50), by = 1)
#' flu <- data.frame(week = weeks,
#'                   cases = round(200 * exp(-(week_of_season(weeks) - 17)^2 / 30)))
#' band <- season_baseline(flu, week, cases)
#' band[14:16, ]
#' current <- flu[week_season(flu$week) == "2026/27", ]
#' ggplot(band, aes(week)) +
#'   geom_ribbon(aes(ymin = min, ymax = max), fill = "grey85") +
#'   geom_line(aes(y = mean), colour = "grey50") +
#'   geom_line(aes(y = cases), data = current, colour = "firebrick") +
#'   scale_x_week(season = 40)
#' @export
season_baseline <- function(data, week, value, ..., start = 40L, seasons = 5L, season = NULL,
                            probs = c(0.25, 0.75),
                            week53 = c("neighbours", "previous", "next", "none")) {
  check_data_frame(data)
  week_at <- column_position(substitute(week), "week", data)
  value_at <- column_position(substitute(value), "value", data)
  by_at <- group_positions(substitute(list(...)), data, c(week_at, value_at))
  weeks <- week_column(data, week_at)
  values <- number_column(data, value_at, "value")
  start <- check_start(start)
  if (missing(week53)) week53 <- "neighbours"
  week53 <- check_choice(week53, c("neighbours", "previous", "next", "none"), "week53")
  probs <- check_probs(probs)
  made <- c("seasons", "mean", "median", "min", "max", quantile_names(probs))
  check_result_names(data, by_at, c(week = week_at), made)
  template <- weeks[0]
  row_seasons <- week_season_year(weeks, start)
  target <- target_season(season, row_seasons, start)
  earlier <- earlier_seasons(seasons, target, start)

  season_weeks <- whole_season(target, start, template)
  series <- number_groups(.subset(data, by_at), nrow(data))
  series_count <- length(series$first_row)
  # The earlier seasons' values as a table of series by week, over the weeks
  # from the first earlier season to the week after the last (the neighbour
  # of its last week 52 when seasons are week-years).
  first <- unclass(make_season_weeks(min(earlier), start, start, "error", template))
  last <- unclass(make_season_weeks(max(earlier) + 1L, start, start, "error", template))
  index <- as.integer(unclass_names(unclass(weeks)))
  inside <- !is.na(index) & index >= first & index <= last
  span <- last - first + 1L
  cells <- (series$id[inside] - 1) * span + (index[inside] - first) + 1
  if (anyDuplicated(cells)) abort_repeated_rows(data, week_at, by_at, which(inside)[duplicated(cells)][[1L]])
  table <- rep(NA_real_, series_count * span)
  table[cells] <- as.double(values[inside])

  # For each earlier season and week of the season, the weeks compared:
  # the same week number, and for week 53 what `week53` says.
  numbers <- week_number(season_weeks)
  n_weeks <- length(season_weeks)
  each_season <- rep(earlier, each = n_weeks)
  each_number <- rep(numbers, length(earlier))
  rule <- switch(week53, neighbours = c("previous", "next"), previous = "previous", `next` = "next", none = "na")
  compared <- lapply(rule, function(r) {
    found <- unclass(make_season_weeks(each_season, each_number, start, r, template)) - first + 1L
    found[found < 1L | found > span] <- NA_integer_
    found
  })
  # One row per series and week of the season, one column per earlier season.
  rows <- series_count * n_weeks
  series_of_row <- rep(seq_len(series_count), each = n_weeks)
  matrix_of <- function(found) {
    by_week <- matrix(found, nrow = n_weeks)  # week of the season by earlier season
    cell <- (rep(series_of_row, length(earlier)) - 1) * span +
      as.vector(by_week[rep(seq_len(n_weeks), series_count), , drop = FALSE])
    matrix(table[cell], nrow = rows)
  }
  compared_values <- lapply(compared, matrix_of)
  band_values <- if (length(compared_values) == 1L) compared_values[[1L]] else
    neighbour_mean(compared_values[[1L]], compared_values[[2L]])
  stats <- native_row_summaries(band_values, probs)
  colnames(stats) <- made

  band <- c(list(new_weeks(rep(unclass(season_weeks), series_count), template)),
            list(as.integer(stats[, 1L])),
            lapply(seq_len(ncol(stats) - 1L) + 1L, function(j) stats[, j]))
  names(band) <- c(names(data)[week_at], colnames(stats))
  new_frame_like(c(group_columns(data, by_at, series$first_row[series_of_row]), band), data)
}

check_probs <- function(probs) {
  if (!is.numeric(probs) || is.object(probs) || anyNA(probs) || any(probs < 0 | probs > 1) ||
      anyDuplicated(probs)) {
    abort_argument(sprintf("`probs` must be distinct probabilities from 0 to 1, not %s.",
                           describe_value(probs)), "probs")
  }
  as.double(probs)
}

# "q25", "q75", "q2.5": the quantiles' columns.
quantile_names <- function(probs) {
  if (!length(probs)) return(character())
  paste0("q", trimws(formatC(100 * probs, format = "fg", digits = 10)))
}

target_season <- function(season, row_seasons, start) {
  if (is.null(season)) {
    if (all(is.na(row_seasons))) {
      abort_argument("`data` must have weeks for a baseline: every week is NA, or there is no row.",
                     "data")
    }
    return(max(row_seasons, na.rm = TRUE))
  }
  years <- read_seasons(season, start, "season")
  if (length(years) != 1L || is.na(years)) {
    abort_argument(sprintf("`season` must be one season, not %s.", describe_class(season)), "season")
  }
  as.integer(years)
}

# The earlier seasons: `seasons` before the target, or those given, never
# the target itself.
earlier_seasons <- function(seasons, target, start) {
  count <- is.numeric(seasons) && !is.object(seasons) && length(seasons) == 1L
  if (count) {
    if (!is_whole_number(seasons) || seasons < 1 || seasons > 1000) {
      abort_argument(sprintf("`seasons` must be a number of seasons from 1 to 1000, or seasons, not %s.",
                             describe_value(seasons)), "seasons")
    }
    return(target - seq_len(seasons))
  }
  years <- read_seasons(seasons, start, "seasons")
  if (!length(years) || anyNA(years)) {
    abort_argument("`seasons` must name at least one season, and no NA.", "seasons")
  }
  years <- sort(unique(as.integer(years)), decreasing = TRUE)
  if (target %in% years) {
    abort_argument(
      bullets("`seasons` can't hold the season the band is for.",
              x = sprintf("The band is for %s.", season_labels(target, start)),
              i = "A baseline compares a season with seasons before it."),
      "seasons"
    )
  }
  years
}

# Every week of a season.
whole_season <- function(season, start, template) {
  first <- make_season_weeks(season, start, start, "error", template)
  after <- make_season_weeks(season + 1L, start, start, "error", template)
  first + (seq_len(unclass(after) - unclass(first)) - 1L)
}

# The mean of two values, or the one present.
neighbour_mean <- function(a, b) {
  out <- (a + b) / 2
  only_a <- is.na(b) & !is.na(a)
  only_b <- is.na(a) & !is.na(b)
  out[only_a] <- a[only_a]
  out[only_b] <- b[only_b]
  out
}

abort_repeated_rows <- function(data, week_at, by_at, row) {
  week <- format(.subset2(data, week_at)[row])
  abort_argument(
    bullets("`data` must have one row per series and week.",
            x = sprintf("Row %.0f repeats the week %s%s.", row, week,
                        if (length(by_at)) " of its series" else ""),
            i = "Sum the rows of each week first, or name the columns that set series apart in `...`."),
    "data", position = row
  )
}
