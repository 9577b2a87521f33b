# Where things go on a week axis. A week scale draws in week indices: week w
# is centred on w and spans w - 1/2 to w + 1/2, seven days of 1/7 each, so
# that a bar of weekly counts is centred on its week. Whatever a user gives
# as a position (weeks of the axis's kind, week labels, dates, date-times)
# is put at its place in those units; anything else is a classed error,
# never a number silently read as a week index.

# The transformation between what users give and the numbers ggplot2 draws
# with. It learns its kind of week from the first weeks it meets, unless
# the scale was given one (through `kind`, or weeks as breaks or limits);
# weeks of another kind after that are an error. ggplot2 clones a scale at
# the start of every build: the scale's clone() takes a fresh copy of the
# transformation (copy()), so a kind learnt in one plot never leaks into
# another that shares the scale object.
week_trans <- function(template, known, settings, carried = NULL) {
  state <- new.env(parent = emptyenv())
  state$template <- template
  state$known <- known
  start <- settings$season
  if (!is.null(start)) season_state(state, carried, settings$shared)
  learn <- function(x) {
    if (!state$known) {
      state$template <- x[0]
      state$known <- TRUE
    } else if (!same_kind(x, state$template)) {
      abort_axis_value(state$template, x, settings$call, settings$kind_from)
    }
  }
  trans <- new_scales_transform(
    "week",
    transform = function(x) {
      if (is.null(start)) axis_positions(x, state, learn, settings$call)
      else season_axis_positions(x, state, learn, settings$call, start)
    },
    inverse = function(x) {
      if (is.null(start)) positions_as_weeks(x, state$template)
      else season_inverse(x, state, start)
    },
    breaks = function(limits, n = settings$n.breaks) {
      week_breaks(limits, settings$every, n, state$template, forced = forced(),
                  anchor = settings$anchor, calendar = calendar())
    },
    # ggplot2 passes the domain through the transformation: it is given in
    # the axis's own units.
    domain = as_positions(c(-.Machine$integer.max, .Machine$integer.max), template)
  )
  forced <- function() forced_break_weeks(settings$limits, state$template)
  # The subsets of breaks the axis guide chooses from.
  trans$levels <- function(values) {
    break_levels(values, step_plan(settings$every, settings$anchor), calendar(), forced())
  }
  calendar <- function() {
    if (is.null(start)) week_calendar(state$template) else season_calendar(state, start)
  }
  trans$calendar <- calendar
  trans$close <- function(x) close_w53_slot(x, state, start)
  trans$copy <- function() {
    week_trans(state$template, state$known, settings,
               carried = if (!is.null(start)) list(w53 = state$w53, frozen = state$frozen))
  }
  trans
}

# `x` in the axis's units. Numbers are refused, except the infinite ones
# that ggplot2 users write for "to the edge of the panel" (annotate("rect",
# xmin = -Inf, ...)) and NA.
axis_positions <- function(x, state, learn, call) {
  if (inherits(x, "kivund_week_position")) {
    # Week edges carry the kind of the weeks they were made from.
    if (isTRUE(attr(x, "from_weeks"))) learn(attr(x, "template"))
    return(as.numeric(unclass(x)))
  }
  if (is_week(x)) {
    learn(x)
    return(as.numeric(unclass(x)))
  }
  if (is_missing_values(x)) return(rep(NA_real_, length(x)))
  if (is.numeric(x) && !is.object(x) && !any(is.finite(x))) return(as.numeric(x))
  readable <- inherits(x, c("Date", "POSIXt")) || (is.character(x) && !is.object(x))
  if (!readable) abort_axis_value(state$template, x, call)
  if (!state$known) abort_axis_kind_unknown(x, call)
  if (is.character(x)) return(as.numeric(as_same_kind(x, state$template, call = call)))
  day_positions(x, state$template)
}

# A Date sits at the middle of its day (a fractional Date on the day it
# prints as), a date-time at its time of day in its own time zone (noon
# where a Date sits): a date marks its day within its week's bar, not just
# the week. Week w starts on day 7w + f - 4 (f the first weekday, 1 to 7).
day_positions <- function(x, template) {
  days <- if (inherits(x, "Date")) {
    floor(as.numeric(unclass(x))) + 0.5
  } else {
    local <- as.POSIXlt(x)
    as.numeric(as.Date(local)) + (local$hour * 3600 + local$min * 60 + local$sec) / 86400
  }
  (days - week_firstday(template) + 4) / 7 - 0.5
}

# Positions back to what users gave: whole ones (breaks, limits of weeks)
# are weeks; others (a date's place, the edges of an expanded axis) stay
# positions that carry the axis's kind, so that functions of limits and
# breaks given by users, and the transformation, know what they are.
positions_as_weeks <- function(x, template) {
  x <- as.numeric(x)
  whole <- is.na(x) | (x == round(x) & abs(x) <= .Machine$integer.max)
  if (all(whole)) return(new_weeks(as.integer(x), template))
  as_positions(x, template)
}

as_positions <- function(x, template) {
  structure(as.numeric(x), class = "kivund_week_position", template = template)
}

# The kind of what positions_as_weeks() gave.
positions_template <- function(x) if (is_week(x)) x[0] else attr(x, "template")

# The week that holds each position: what a label names.
weeks_at_positions <- function(x) {
  if (is_week(x)) return(x)
  new_weeks(as.integer(floor(as.numeric(x) + 0.5)), positions_template(x))
}

abort_axis_value <- function(template, value, call, kind_from = NULL) {
  what <- if (is_week(value)) week_kind(value) else describe_class(value)
  y_kind <- if (is_week(value)) week_kind(value) else class(value)[[1L]]
  if (is_week(value) && !is.null(kind_from)) {
    # The scale took its kind from its own `limits`, `breaks` or `kind`:
    # those are what disagree with the data.
    fun <- as.character(call[[1L]])
    example <- if (kind_from == "kind") sub("()", "(NA)", week_constructor(value), fixed = TRUE)
               else "c(\"2021-W05\", \"2021-W20\")"
    abort_kivund(
      bullets(sprintf("Can't place %s on an axis whose `%s` are %s.", what, kind_from,
                      week_kind(template)),
              i = sprintf("Give `%s` as %s, or as week labels: `%s(%s = %s)`.", kind_from,
                          week_kind(value), fun, kind_from, example)),
      c("kivund_error_mixed_kinds", "kivund_error_argument"),
      arg = kind_from, x_kind = week_kind(template), y_kind = y_kind, call = call
    )
  }
  fix <- if (is_week(value)) {
    sprintf("Convert them first, with %s.", week_constructor(template))
  } else {
    "Give weeks of that kind, week labels such as \"2021-W02\", dates or date-times."
  }
  abort_kivund(
    bullets(sprintf("Can't place %s on an axis of %s.", what, week_kind(template)), i = fix),
    "kivund_error_mixed_kinds",
    x_kind = week_kind(template),
    y_kind = y_kind,
    call = call
  )
}

abort_axis_kind_unknown <- function(value, call) {
  fun <- as.character(call[[1L]])
  abort_kivund(
    bullets(sprintf("Can't place %s on a week axis that has met no weeks.", describe_class(value)),
            x = "Dates and week labels fall in different weeks for each kind of week.",
            i = "Map weeks instead, such as `as_epiweek(date)`, in a layer before this one,",
            i = sprintf("or name the kind: `%s(kind = as_epiweek(NA))`.", fun)),
    "kivund_error_argument", arg = "kind", call = call
  )
}

#' @rdname week-scales
#' @export
week_edge_start <- function(x) week_edge(x, -0.5)

#' @rdname week-scales
#' @export
week_edge_end <- function(x) week_edge(x, 0.5)

# The edges of a week's bar, as positions that carry their kind: the scale
# checks it against its own, as it does for weeks.
week_edge <- function(x, side) {
  if (is.character(x) && !is.object(x)) {
    abort_argument(
      bullets(sprintf("`x` must be weeks, not text: its kind of week is not known."),
              i = "Read the labels first, such as `week_edge_start(as_epiweek(\"2013-W14\"))`."),
      "x")
  }
  x <- check_week(x, "x")
  edges <- as_positions(as.numeric(unclass(x)) + side, x[0])
  attr(edges, "from_weeks") <- TRUE
  attr(edges, "side") <- side
  edges
}
