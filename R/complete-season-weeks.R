# Weekly counts completed season by season, for season charts.

#' Complete weekly counts per season
#'
#' Weekly counts leave out the weeks without cases; on a season chart
#' (`scale_x_week(season = 40)`) a line then runs straight over them.
#' `complete_season_weeks()` adds the missing weeks of each season and
#' group, with `fill` as their values, from the earliest week of the data
#' to the last week counted: `to`, the report's week, or by default the
#' latest week of the data (weeks after it are not known to be zero, and are
#' not added).
#'
#' Seasons without a week 53 leave the W53 slot of a season axis empty
#' where another season drawn has one. `week53` says how their lines cross
#' it: `"gap"` (the default) adds a row whose values are `NA` just after
#' their last week of the year, so that [ggplot2::geom_line()] stops at W52
#' and takes up again at W01; `"join"` adds nothing, and the line runs from
#' W52 to W01 across the empty slot. The gap is the default because a line
#' across the slot draws a value for a week that season never had.
#'
#' @param data A data frame (a tibble, a dplyr grouped data frame) of
#'   weekly counts.
#' @param week The name of the column of weeks, as a string or a bare name.
#' @param ... Names (strings or bare names) of other columns that set apart
#'   series to complete each on its own, such as a region. The groups of a
#'   dplyr grouped data frame count too.
#' @param start The week number seasons start at, 1 to 52.
#' @param fill The value of the other columns in the weeks added: one value
#'   for all columns of numbers (others get `NA`), or a list of values named
#'   by column (columns not named get `NA`).
#' @param to The last week counted (a week of the kind of `week`, or its
#'   label), such as the week of the report; `NULL` for the latest week in
#'   `data`. Rows of `data` after it are kept as they are.
#' @param week53 `"gap"` or `"join"`: how lines of seasons without a week 53
#'   cross the W53 slot.
#' @return `data` with the missing weeks added, sorted by group and week,
#'   of the same class (grouped the same way).
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' counts <- data.frame(week = as_isoweek(c("2019-W50", "2019-W52", "2020-W01",
#'                                          "2020-W50", "2020-W53", "2021-W01")),
#'                      n = c(5, 8, 9, 4, 7, 6))
#' full <- complete_season_weeks(counts, week)
#' full
#' ggplot(full, aes(week, n, colour = week_season(week))) + geom_line() +
#'   scale_x_week(season = 40)
#' @export
complete_season_weeks <- function(data, week, ..., start = 40L, fill = 0, to = NULL,
                                  week53 = c("gap", "join")) {
  if (!is.data.frame(data)) {
    abort_argument(sprintf("`data` must be a data frame, not %s.", describe_class(data)), "data")
  }
  week_col <- column_name(substitute(week), "week", names(data))
  by <- vapply(as.list(substitute(list(...)))[-1L], column_name, "", arg = "...",
               columns = names(data))
  start <- check_start(start)
  if (missing(week53)) week53 <- "gap"
  week53 <- check_choice(week53, c("gap", "join"), "week53")
  weeks <- data[[week_col]]
  if (!is_week(weeks)) {
    abort_argument(sprintf("`week` must name a column of weeks, not of %s.", describe_class(weeks)),
                   "week")
  }
  groups <- attr(data, "groups")
  if (inherits(data, "grouped_df") && is.data.frame(groups)) by <- union(setdiff(names(groups), ".rows"), by)
  by <- setdiff(by, week_col)
  fills <- numeric_fills(fill_values(fill, setdiff(names(data), c(week_col, by))), data,
                         !is.list(fill))

  plain <- as.data.frame(unclass_frame(data), stringsAsFactors = FALSE)
  known <- !is.na(weeks)
  if (!any(known)) return(data)
  index <- bare_indices(weeks)
  span <- range(index[known])
  if (!is.null(to)) {
    last <- if (is.character(to) && !is.object(to)) as_same_kind(to, weeks[0], arg = "to") else to
    if (!is_week(last) || length(last) != 1L || is.na(last)) {
      abort_argument(sprintf("`to` must be one week, or its label, not %s.", describe_class(to)), "to")
    }
    if (!same_kind(last, weeks)) {
      abort_kivund(sprintf("`to` must be %s, as `week` is, not %s.", week_kind(weeks), week_kind(last)),
                   c("kivund_error_mixed_kinds", "kivund_error_argument"), arg = "to",
                   x_kind = week_kind(weeks), y_kind = week_kind(last))
    }
    span[2] <- bare_indices(last)
  }
  key <- if (length(by)) interaction(plain[by], drop = TRUE, lex.order = TRUE) else factor(rep(1L, nrow(plain)))
  season <- week_season_year(weeks, start)
  added <- list()
  for (g in levels(key)) {
    rows <- which(key == g & known)
    for (s in unique(season[rows])) {
      first <- bare_indices(make_season_weeks(s, start, start, "error", weeks[0]))
      last <- bare_indices(make_season_weeks(s + 1L, start, start, "error", weeks[0])) - 1L
      lo <- max(first, span[1])
      hi <- min(last, span[2])
      all <- if (lo <= hi) lo:hi else integer()
      have <- index[rows][season[rows] == s]
      missing <- setdiff(all, have)
      template_row <- rows[[1L]]
      new <- NULL
      if (length(missing)) {
        new <- plain[rep(template_row, length(missing)), , drop = FALSE]
        new[[week_col]] <- new_weeks(as.integer(missing), weeks[0])
        for (column in setdiff(names(plain), c(week_col, by))) new[[column]] <- new[[column]][NA_integer_]
        for (column in names(fills)) new[[column]] <- rep(fills[[column]], length.out = length(missing))
        new$.kivund_order <- 0
      }
      if (week53 == "gap") {
        w52 <- bare_indices(make_season_weeks(s, 52L, start, "error", weeks[0]))
        w53 <- make_season_weeks(s, 53L, start, "na", weeks[0])
        # Only a line that has weeks on both sides of the slot is broken.
        if (is.na(w53) && w52 >= span[1] && w52 + 1L <= min(last, span[2]) && start != 1L) {
          gap <- plain[template_row, , drop = FALSE]
          gap[[week_col]] <- new_weeks(w52, weeks[0])
          for (column in setdiff(names(plain), c(week_col, by))) gap[[column]] <- gap[[column]][NA_integer_]
          gap$.kivund_order <- 1
          new <- if (is.null(new)) gap else rbind(new, gap)
        }
      }
      if (!is.null(new)) added[[length(added) + 1L]] <- new
    }
  }
  if (!length(added)) return(data)
  plain$.kivund_order <- 0
  out <- do.call(rbind, c(list(plain), added))
  out_key <- if (length(by)) interaction(out[by], drop = TRUE, lex.order = TRUE) else rep(1L, nrow(out))
  out <- out[order(out_key, bare_indices(out[[week_col]]), out$.kivund_order), , drop = FALSE]
  out$.kivund_order <- NULL
  rownames(out) <- NULL
  restore_frame(out, data, by)
}

bare_indices <- function(x) as.integer(unclass_names(unclass(x)))

column_name <- function(expr, arg, columns) {
  name <- if (is.character(expr) && length(expr) == 1L) expr
          else if (is.name(expr)) as.character(expr)
          else abort_argument(sprintf("`%s` must name a column, as a string or a bare name.", arg), arg)
  if (!name %in% columns) {
    abort_argument(sprintf("`%s` names a column that `data` does not have: %s.", arg,
                           quote_value(name)), arg)
  }
  name
}

fill_values <- function(fill, columns) {
  if (is.list(fill)) {
    if (length(fill) && (is.null(names(fill)) || any(!nzchar(names(fill))))) {
      abort_argument("`fill` must be one value, or a list of values named by column.", "fill")
    }
    unknown <- setdiff(names(fill), columns)
    if (length(unknown)) {
      abort_argument(sprintf("`fill` names a column that can't be filled: %s.",
                             quote_value(unknown[[1L]])), "fill")
    }
    return(fill)
  }
  if (length(fill) != 1L) abort_argument("`fill` must be one value, or a list of values named by column.", "fill")
  stats::setNames(rep(list(fill), length(columns)), columns)
}

# One value fills the columns of numbers; other columns get `NA`.
numeric_fills <- function(fills, data, single) {
  if (!single) return(fills)
  fills[vapply(names(fills), function(column) is.numeric(data[[column]]), TRUE)]
}

unclass_frame <- function(data) {
  attr(data, "groups") <- NULL
  class(data) <- "data.frame"
  data
}

# The result in the class `data` came in: a tibble, a grouped data frame
# (grouped again by its own groups), a data.table.
restore_frame <- function(out, data, by) {
  if (inherits(data, "grouped_df") && requireNamespace("dplyr", quietly = TRUE)) {
    groups <- setdiff(names(attr(data, "groups")), ".rows")
    return(dplyr::grouped_df(tibble_of(out), groups))
  }
  if (inherits(data, "tbl_df") && requireNamespace("tibble", quietly = TRUE)) return(tibble_of(out))
  if (inherits(data, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    return(data.table::as.data.table(out))
  }
  out
}

tibble_of <- function(out) getExportedValue("tibble", "as_tibble")(out)
