# Season axes: scale_x_week(season = 40) and its y twin, a
# ScaleContinuousSeason. Each week is drawn at its slot in season order
# (week_of_season(slots = TRUE)): start, ..., 52, 53, 1, ..., start - 1, so
# that week 1 of every season stands in one place and seasons are overlaid
# week by week. What differs from a week axis is how weeks are placed (and
# read back), and the calendar that label steps are counted on.
#
# The W53 slot is on the axis only when a season drawn has a week 53. That
# is known once every layer's data has been read, which ggplot2 does layer
# by layer before it trains or maps anything. So while data are read, the
# axis's layout is open: weeks are placed at their slots in the full layout
# of 53, set apart by an offset (season_raw_offset), and the scale notes
# whether a season with week 53 went by. The first map() or get_limits()
# closes the layout: positions lose the offset, and those past the W53
# slot move one down if no season drawn has week 53. Closing is idempotent
# (positions without the offset are final already), and whatever is placed
# after it (breaks, coord limits) is placed in the final layout at once.

season_raw_offset <- 1e6

# The season start given to a season axis, checked by the rule of `start`
# in week_season(); the message names the axis's argument.
check_season_start <- function(season, caller) {
  tryCatch(check_start(season), kivund_error_argument = function(e) {
    abort_argument(
      bullets(sprintf("`season` must be the week number seasons start at, 1 to 52, not %s.",
                      describe_value(season)),
              i = sprintf("For influenza seasons from week 40, write `%s(season = 40)`.", caller)),
      "season")
  })
}

season_scale_class <- function() {
  parent <- ggproto_class("ScaleContinuousWeek")
  ggplot2::ggproto("ScaleContinuousSeason", parent,
    # The week number seasons start at; whether a season drawn has a week
    # 53; whether the layout is closed.
    season_start = 40L,
    season_w53 = FALSE,
    season_closed = FALSE,

    transform = function(self, x) {
      at <- ggplot2::ggproto_parent(parent, self)$transform(x)
      if (!self$season_closed && !self$season_w53) {
        weeks <- read_axis_input(x, self$week_kind, self$week_call)$weeks
        if (!is.null(weeks) && any_season_with_w53(weeks, self$season_start)) {
          self$season_w53 <- TRUE
        }
      }
      at
    },

    placer = function(self) {
      start <- self$season_start
      w53 <- self$season_w53
      closed <- self$season_closed
      function(weeks) {
        slots <- week_of_season(unclass_names(weeks), start, slots = TRUE)
        if (closed) drop_w53_slot(slots, w53, start) else slots + season_raw_offset
      }
    },

    inverse = function(self) {
      template <- self$week_kind %||% week_template("isoweek")
      start <- self$season_start
      w53 <- self$season_w53
      function(x) season_inverse(x, template, start, w53)
    },

    calendar = function(self) season_calendar(self$season_start, self$season_w53),

    # Breaks carry the week numbers of their slots, for the labels of a
    # secondary axis, which get them as they are.
    default_breaks = function(self) {
      breaks <- ggplot2::ggproto_parent(parent, self)$default_breaks()
      start <- self$season_start
      w53 <- self$season_w53
      function(limits, n = NULL) {
        at <- if (is.null(n)) breaks(limits) else breaks(limits, n)
        attr(at, "season_week") <- slot_week_numbers(open_w53_slot(as.numeric(at), w53, start),
                                                     start)
        at
      }
    },

    close_layout = function(self) {
      if (self$season_closed) return(invisible())
      self$season_closed <- TRUE
      self$renew_transformation()
    },

    get_limits = function(self) {
      self$close_layout()
      close_w53_slot(ggplot2::ggproto_parent(parent, self)$get_limits(), self$season_w53,
                     self$season_start)
    },

    map = function(self, x, limits = self$get_limits()) {
      self$close_layout()
      ggplot2::ggproto_parent(parent, self)$map(
        close_w53_slot(x, self$season_w53, self$season_start), limits)
    }
  )
}

# The slot that week 53 takes in a season that starts at `start`.
w53_slot <- function(start) 54L - start

# Whether any season of `weeks` has a week 53 (drawn or not: the season
# under way has its slot before it reaches it).
any_season_with_w53 <- function(weeks, start) {
  seasons <- unique(week_season_year(weeks, start))
  seasons <- seasons[!is.na(seasons)]
  if (!length(seasons)) return(FALSE)
  any(!is.na(make_season_weeks(seasons, 53L, start, "na", weeks[0])))
}

# Final positions: raw positions without the offset, as drop_w53_slot()
# places them.
close_w53_slot <- function(x, w53, start) {
  if (is.null(x)) return(x)
  x <- as.numeric(x)
  raw <- !is.na(x) & is.finite(x) & x >= season_raw_offset / 2
  x[raw] <- drop_w53_slot(x[raw] - season_raw_offset, w53, start)
  x
}

# Places in the layout of 53 as the axis has them: one less past the W53
# slot when no season drawn has week 53.
drop_w53_slot <- function(x, w53, start) {
  if (w53) return(x)
  past <- !is.na(x) & x >= w53_slot(start) + 0.5
  x[past] <- x[past] - 1
  x
}

# Final positions back to slots in the layout of 53.
open_w53_slot <- function(x, w53, start) {
  if (w53) return(x)
  x + (x >= w53_slot(start) - 0.5)
}

# Week numbers of slots (layout of 53); NA outside the season.
slot_week_numbers <- function(slots, start) {
  slots[!is.finite(slots) | slots < 1 | slots > 53] <- NA
  slots <- as.integer(slots)
  w53 <- w53_slot(start)
  ifelse(slots < w53, start + slots - 1L, ifelse(slots == w53, 53L, slots - w53))
}

# Positions back to weeks, for labels: whole ones (breaks) are the weeks of
# their slots' numbers in a season that has a week 53; places between
# weeks (a secondary axis's interpolated breaks) and outside the season
# (the limits of an axis that has no weeks to show) stay positions that
# carry the week numbers of the slots they are in.
season_inverse <- function(x, template, start, w53) {
  x <- as.numeric(x)
  whole <- is.na(x) | (is.finite(x) & x == round(x) & abs(x) <= season_raw_offset)
  numbers <- slot_week_numbers(open_w53_slot(round(x), w53, start), start)
  if (!all(whole) || anyNA(numbers[!is.na(x)])) {
    at <- as_positions(x, template)
    attr(at, "season_week") <- numbers
    return(at)
  }
  reference <- reference_w53_season(template, start)
  weeks <- make_season_weeks(rep(reference, length(numbers)), numbers, start, "na", template)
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
season_calendar <- function(start, w53) {
  number <- function(at) {
    slots <- open_w53_slot(as.numeric(at), w53, start)
    w53_at <- w53_slot(start)
    number <- ifelse(slots < w53_at, slots, ifelse(slots == w53_at, 0.5, slots - 1))
    number[slots < 1 | slots > 53] <- NA
    number
  }
  list(number = number, cycle = function(at) rep(1L, length(at)))
}

# Labels of a season axis name week numbers without years: the seasons are
# told apart by colour. label_week_number() gives its prefix; other label
# functions of kivund name days or years, which differ between seasons;
# functions from elsewhere get the week numbers.
season_labeller <- function(labels, caller) {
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
      numbers <- season_week_numbers(x)
      ifelse(is.na(numbers), NA_character_, paste0(prefix, formatC(numbers, width = 2L, flag = "0")))
    })
  }
  force(labels)
  function(x) labels(season_week_numbers(x))
}

# The week numbers of what a season axis's transformation gives back.
season_week_numbers <- function(x) {
  attr(x, "season_week") %||% week_number(x)
}
