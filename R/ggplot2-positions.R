# Where things go on a week axis. A week scale draws in week indices: week w
# is centred on w and spans w - 1/2 to w + 1/2, seven days of 1/7 each, so
# that a bar of weekly counts is centred on its week. Whatever a user gives
# as a position (weeks of the axis's kind, week labels, dates, date-times,
# week edges) is read as a week and a place within it; anything else is a
# classed error, never a number silently read as a week index. A week axis
# puts week w at w; a season axis (ggplot2-seasons.R) at its slot in the
# season.

# The transformation between what users give and the numbers ggplot2 draws
# with, for an axis that shows weeks of the kind of `kind` (a zero-length
# week vector; NULL while its scale has met none). It holds no state: its
# scale makes a new one when what it depends on changes (the kind of week
# once the scale has met weeks; a season axis's layout), as ggplot2's
# date-time scale does once it knows its time zone.
#   place    weeks to positions
#   inverse  positions back to weeks (for labels, and functions of limits)
#   breaks   the scale's default breaks, a function of limits as positions
axis_transformation <- function(kind, call, kind_from, place, inverse, breaks) {
  force(kind)
  force(place)
  transform <- function(x) {
    read <- read_axis_input(x, kind, call, kind_from)
    if (is.null(read$weeks)) read$at else place(read$weeks) + read$side
  }
  new_scales_transform(
    "week",
    transform = transform,
    inverse = inverse,
    # Breaks are found on positions, from limits as the inverse gives them.
    breaks = function(x, n = NULL) {
      if (is.null(n)) breaks(transform(x)) else breaks(transform(x), n)
    },
    # ggplot2 passes the domain through the transformation: it is given in
    # the axis's own units.
    domain = as_positions(c(-.Machine$integer.max, .Machine$integer.max), kind)
  )
}

# What users give, read as weeks of the axis's kind and a place within
# each (`side`: -1/2 at a week's first edge, 0 at its middle, 1/2 at its
# last edge); or `at`, positions already (NA, infinite values, which
# ggplot2 users write for "to the edge of the panel", positions the scale
# itself gave out, and numbers a secondary axis interpolated between them,
# set_secondary_axis()).
read_axis_input <- function(x, kind, call, kind_from = NULL) {
  if (inherits(x, "kivund_week_position")) {
    if (!isTRUE(attr(x, "from_weeks"))) return(list(at = as.numeric(unclass(x))))
    # Week edges carry the kind of the weeks they were made from.
    check_axis_kind(attr(x, "template"), kind, call, kind_from)
    side <- attr(x, "side")
    return(list(weeks = new_weeks(as.integer(round(as.numeric(unclass(x)) - side)),
                                  attr(x, "template")),
                side = side))
  }
  if (is_week(x)) {
    check_axis_kind(x, kind, call, kind_from)
    return(list(weeks = x, side = 0))
  }
  if (is_missing_values(x)) return(list(at = rep(NA_real_, length(x))))
  if (is.numeric(x) && !is.object(x) && (!any(is.finite(x)) || positions_as_numbers$on)) {
    return(list(at = as.numeric(x)))
  }
  readable <- inherits(x, c("Date", "POSIXt")) || (is.character(x) && !is.object(x))
  if (!readable) abort_axis_value(kind %||% week_template("isoweek"), x, call)
  if (is.null(kind)) abort_axis_kind_unknown(x, call)
  if (is.character(x)) return(list(weeks = as_same_kind(x, kind, call = call), side = 0))
  at <- day_positions(x, kind)
  index <- floor(at + 0.5)
  list(weeks = new_weeks(as.integer(index), kind), side = at - index)
}

check_axis_kind <- function(weeks, kind, call, kind_from) {
  if (!is.null(kind) && !same_kind(weeks, kind)) abort_axis_value(kind, weeks, call, kind_from)
}

# The kind of week that input brings to a scale that has met none yet:
# weeks and week edges bring theirs, other input none.
kind_of_input <- function(x) {
  if (is_week(x)) return(x[0])
  if (inherits(x, "kivund_week_position") && isTRUE(attr(x, "from_weeks"))) attr(x, "template")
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
