# Season axes: scale_x_week(season = 40) and its y twin. Each week is drawn
# at its slot in season order (week_of_season(slots = TRUE)): start, ...,
# 52, 53, 1, ..., start - 1, so that week 1 of every season stands in one
# place and seasons are overlaid week by week.
#
# The W53 slot is on the axis only when a season drawn has a week 53. That
# is known once every layer's data has been read, which ggplot2 does layer
# by layer before it trains or maps anything. So while data are read, the
# transformation gives slots in the full layout of 53, set apart by an
# offset (season_raw_offset) and notes whether a season with week 53 went
# by; the scale's map() and get_limits() then close the W53 slot if none
# did. Closing is idempotent (positions without the offset are already
# final), and anything placed after the first map (breaks, coord limits)
# gets final positions at once.

season_raw_offset <- 1e6

# The season's first week given to a season axis: a week number from 1 to
# 52, as `start` of week_season().
check_season_start <- function(season, caller) {
  if (!is_whole_number(season) || season < 1 || season > 52) {
    abort_argument(
      bullets(sprintf("`season` must be the week number seasons start at, 1 to 52, not %s.",
                      describe_value(season)),
              i = sprintf("For influenza seasons from week 40, write `%s(season = 40)`.", caller)),
      "season")
  }
  as.integer(season)
}

# The slot that week 53 takes in a season that starts at `start`.
w53_slot <- function(start) 54L - start

season_state <- function(state, carried, shared) {
  state$w53 <- isTRUE(carried$w53)
  state$frozen <- isTRUE(carried$frozen)
  state$shared <- shared
  state
}

# Slots (in the layout of 53) of what users place on a season axis: weeks,
# week labels, dates and date-times (a date at its slot plus its day within
# its week), week edges (the edge of a week's slot).
season_axis_positions <- function(x, state, learn, call, start) {
  side <- 0
  if (inherits(x, "kivund_week_position")) {
    if (!isTRUE(attr(x, "from_weeks"))) return(as.numeric(unclass(x)))
    learn(attr(x, "template"))
    side <- attr(x, "side") %||% 0
    p <- as.numeric(unclass(x)) - side
    weeks <- new_weeks(as.integer(round(p)), state$template)
  } else if (is_week(x)) {
    learn(x)
    weeks <- x
  } else if (is_missing_values(x)) {
    return(rep(NA_real_, length(x)))
  } else if (is.numeric(x) && !is.object(x) && !any(is.finite(x))) {
    return(as.numeric(x))
  } else {
    readable <- inherits(x, c("Date", "POSIXt")) || (is.character(x) && !is.object(x))
    if (!readable) abort_axis_value(state$template, x, call)
    if (!state$known) abort_axis_kind_unknown(x, call)
    if (is.character(x)) {
      weeks <- as_same_kind(x, state$template, call = call)
    } else {
      p <- day_positions(x, state$template)
      index <- floor(p + 0.5)
      side <- p - index
      weeks <- new_weeks(as.integer(index), state$template)
    }
  }
  weeks <- unclass_names(weeks)
  slots <- week_of_season(weeks, start, slots = TRUE) + side
  if (!state$w53 && !state$frozen) state$w53 <- any_season_with_w53(weeks, start)
  raw <- slots + season_raw_offset
  if (state$frozen) close_w53_slot(raw, state, start) else raw
}

unclass_names <- function(x) {
  names(x) <- NULL
  x
}

# Whether any season of `weeks` has a week 53 (drawn or not: the season
# under way has its slot before it reaches it).
any_season_with_w53 <- function(weeks, start) {
  seasons <- unique(week_season_year(weeks, start))
  seasons <- seasons[!is.na(seasons)]
  if (!length(seasons)) return(FALSE)
  any(!is.na(make_season_weeks(seasons, 53L, start, "na", weeks[0])))
}

# Final positions: slots without the offset, and past the W53 slot one less
# when no season drawn has week 53. From the first call on, the axis's
# layout is fixed.
close_w53_slot <- function(x, state, start) {
  state$frozen <- TRUE
  # The layout of the plot being built, for labels of a secondary axis.
  if (!is.null(state$shared)) state$shared$w53 <- state$w53
  if (is.null(x)) return(x)
  x <- as.numeric(x)
  raw <- !is.na(x) & is.finite(x) & x >= season_raw_offset / 2
  x[raw] <- x[raw] - season_raw_offset
  if (!state$w53) {
    past <- raw & x >= w53_slot(start) + 0.5
    x[past] <- x[past] - 1
  }
  x
}

# Final positions back to slots in the layout of 53.
open_w53_slot <- function(x, state, start) {
  if (state$w53) return(x)
  x + (x >= w53_slot(start) - 0.5)
}

# Week numbers of slots (layout of 53); NA outside the season.
slot_week_numbers <- function(slots, start) {
  slots <- as.integer(slots)
  w53 <- w53_slot(start)
  out <- ifelse(slots < w53, start + slots - 1L, ifelse(slots == w53, 53L, slots - w53))
  out[is.na(slots) | slots < 1L | slots > 53L] <- NA_integer_
  out
}

# Breaks back to weeks, for labels: the weeks of those numbers in a season
# that has a week 53. Places between weeks stay positions.
season_inverse <- function(x, state, start) {
  x <- as.numeric(x)
  whole <- is.na(x) | (is.finite(x) & x == round(x) & abs(x) <= 1e6)
  numbers <- slot_week_numbers(open_w53_slot(round(x), state, start), start)
  if (!all(whole)) {
    # Places between weeks (a secondary axis's interpolated breaks) carry
    # the week numbers of the slots they are in, for labels.
    at <- as_positions(x, state$template)
    attr(at, "season_week") <- numbers
    return(at)
  }
  reference <- reference_w53_season(state$template, start)
  weeks <- make_season_weeks(rep(reference, length(numbers)), numbers, start, "na", state$template)
  weeks[is.na(numbers)] <- NA
  weeks
}

# A season with a week 53 in the axis's kind of week.
reference_w53_season <- function(template, start) {
  years <- 2020:2034
  made <- make_season_weeks(years, rep(53L, length(years)), start, "na", template)
  years[!is.na(made)][[1L]]
}

# The calendar that label steps are counted on (see step_plan()). Steps
# run from the season's first week, as the weeks of a 52-week season:
# every 4 weeks from W40 is W40, W44, W48, W52, W04, ..., quarters are W40,
# W01, W14, W27. Week 53 is labelled only when every week is: counting it
# would shift every later label in seasons that have it, and the labels
# would differ between seasons that have it and those that do not. The
# season's start is the week readers look for on such a chart, and the
# labels are the same whether a W53 slot is drawn or not.
season_calendar <- function(state, start) {
  number <- function(at) {
    slots <- open_w53_slot(as.numeric(at), state, start)
    w53 <- w53_slot(start)
    ifelse(slots < w53, slots, ifelse(slots == w53, 0.5, slots - 1))
  }
  list(number = number, cycle = function(at) rep(1L, length(at)))
}

# Labels of a season axis name week numbers without years: the seasons are
# told apart by colour. label_week_number() gives its prefix; other label
# functions of kivund name days or years, which differ between seasons;
# functions from elsewhere get the week numbers.
#
# A secondary axis hands the labels function positions: they are read
# in the layout of the plot being built, which the scale's transformation
# leaves in `shared`.
season_labeller <- function(labels, caller, shared, start) {
  if (identical(attr(labels, "kivund_labels"), TRUE)) {
    prefix <- attr(labels, "kivund_prefix")
    if (is.null(prefix)) {
      abort_argument(
        bullets("`labels` must name week numbers on a season axis.",
                x = "Days and years differ from one season to the next.",
                i = sprintf("Use `%s(season = 40, labels = label_week_number())`, or a function of week numbers.",
                            caller)),
        "labels")
    }
    return(function(x) {
      numbers <- season_week_numbers(x, shared, start)
      ifelse(is.na(numbers), NA_character_, paste0(prefix, formatC(numbers, width = 2L, flag = "0")))
    })
  }
  force(labels)
  function(x) labels(season_week_numbers(x, shared, start))
}

season_week_numbers <- function(x, shared, start) {
  if (!is.null(attr(x, "season_week"))) return(attr(x, "season_week"))
  if (is_week(x)) return(week_number(x))
  slot_week_numbers(open_w53_slot(round(as.numeric(x)), list(w53 = isTRUE(shared$w53)), start), start)
}

# Scale methods of a season axis: positions are final once mapped.
season_scale_object <- function(scale) {
  ggplot2::ggproto(NULL, scale,
    get_limits = function(self) {
      self$trans$close(ggplot2::ggproto_parent(scale, self)$get_limits())
    },
    map = function(self, x, limits = self$get_limits()) {
      ggplot2::ggproto_parent(scale, self)$map(self$trans$close(x), limits)
    }
  )
}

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
    abort_argument(sprintf("`%s` names a column that `data` does not have: \"%s\".", arg,
                           substr(name, 1L, 40L)), arg)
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
      abort_argument(sprintf("`fill` names a column that can't be filled: \"%s\".",
                             substr(unknown[[1L]], 1L, 40L)), "fill")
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
