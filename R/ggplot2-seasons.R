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
