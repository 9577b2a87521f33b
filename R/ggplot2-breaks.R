# Breaks of week scales. ggplot2 asks for breaks before it knows how large
# the plot will be drawn, so an axis gets candidates: every week on an axis
# of up to about five years, the first week of each quarter (weeks 1, 14,
# 27 and 40) on one of up to about 25 years, the first week of every year
# (or of every other, fifth... year) on longer ones; with `every`, every
# `every`-th week. The axis guide (guide_axis_week()) then labels, when the
# plot is drawn, the densest regular subset of them that fits
# (break_levels()). Limits given as weeks are always among the breaks.
# Legends, which have room for a few labels only, get about `n.breaks` of
# them.
#
# Breaks are given as positions (which a secondary axis, whose scale does
# not know weeks, can use as they are); labels get them as weeks.
#
# Steps are counted on a calendar of cycles (week-years on a week axis)
# numbered from 1: week_calendar() gives it for plain week positions, and
# an axis that places weeks elsewhere (a season axis, whose positions are
# slots) gives its own, with the same two functions.

# The steps, in weeks, that an axis may be labelled at, densest first:
# 1, 2, 4 and 8 weeks, quarters and half years, then years.
default_steps <- c(1, 2, 4, 8, 13, 26, 52 * c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000))

# How a step is counted. "cycle" steps start at week 1 of each week-year
# (weeks 1, 5, 9, ..., 49 for 4), so that labels fall on the same week
# numbers every year; a last week closer than a step to the next week 1
# (week 53 and the like) is left out, so that no two labels are nearer than
# a step. "even" steps run on without regard to the year (every 4th week
# since a fixed week), for labels that name days: dates that step by 28
# days across week 53 as everywhere else. Steps of years fall on week 1 of
# the years either way.
#
# The steps tried for a scale: the defaults; or with `every`, that step
# first, then for each larger default step the largest multiple of `every`
# not above it, so that a step that does not fit gives way to one as dense
# as the default would draw, on the grid of `every`.
step_plan <- function(every = NULL, anchor = "cycle") {
  if (is.null(every)) {
    steps <- default_steps
  } else if (every %% 52 == 0) {
    years <- default_steps[default_steps > every] / 52
    steps <- c(every, 52 * years[years %% (every / 52) == 0])
  } else if (anchor == "even") {
    steps <- every * 2^(0:12)
  } else {
    larger <- default_steps[default_steps > every]
    steps <- unique(c(every, floor(larger[larger < 52] / every) * every, larger[larger >= 52]))
  }
  even <- anchor == "even" & steps < 52
  if (!is.null(every)) even <- even & every %% 52 != 0
  data.frame(step = steps, even = even)
}

# The calendar that steps are counted on, for positions that are week
# indices of the kind of `template`: the week number and the week-year.
week_calendar <- function(template) {
  list(number = function(at) week_number(new_weeks(as.integer(at), template)),
       cycle = function(at) week_year(new_weeks(as.integer(at), template)))
}

# Which of the whole positions `at` a step keeps.
on_step <- function(at, step, even, calendar) {
  if (even) return(at %% step == 0)
  number <- calendar$number(at)
  cycle <- calendar$cycle(at)
  if (step >= 52) return(number == 1L & cycle %% (step %/% 52) == 0L)
  (number - 1L) %% step == 0L & calendar$cycle(at + (step - 1)) == cycle
}

week_breaks <- function(limits, every, n.breaks, template, forced = numeric(),
                        anchor = "cycle", calendar = week_calendar(template)) {
  limits <- as.numeric(unclass(limits))
  limits <- limits[is.finite(limits)]
  if (length(limits) < 2L) return(as_positions(numeric(), template))
  edges <- range(limits)
  lo <- ceiling(edges[1])
  hi <- floor(edges[2])
  if (hi < lo || hi > .Machine$integer.max || lo < -.Machine$integer.max) {
    return(as_positions(numeric(), template))
  }
  if (is.null(every) && !is.null(n.breaks)) every <- week_spacing(diff(edges), n.breaks)
  at <- if (is.null(every)) {
    candidate_breaks(lo, hi, calendar, anchor)
  } else {
    first <- step_plan(every, anchor)[1L, ]
    steps_between(lo, hi, first$step, first$even, calendar)
  }
  forced <- forced[!is.na(forced) & forced >= lo & forced <= hi]
  as_positions(sort(unique(c(at, forced))), template)
}

# Candidates for every default step the guide may choose on an axis of
# this length: weekly ones as long as steps of 4 and 8 weeks can be drawn
# (five years on a wide plot), quarters while a year holds more than one
# label, years beyond.
candidate_breaks <- function(lo, hi, calendar, anchor = "cycle") {
  if (hi - lo <= 260) return(lo:hi)
  if (hi - lo <= 1300) return(steps_between(lo, hi, 13, anchor == "even", calendar))
  years <- c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000)
  apart <- years[(hi - lo) / 52 / years <= 30]
  steps_between(lo, hi, 52 * if (length(apart)) apart[[1]] else 1000, FALSE, calendar)
}

# The positions from lo to hi on a step; for steps of years, found from
# the years' first weeks rather than by looking at every week.
steps_between <- function(lo, hi, step, even, calendar) {
  if (step < 52 || even) {
    at <- lo:hi
    return(at[on_step(at, step, even, calendar)])
  }
  # Week 1 falls within the first 54 weeks of any 53-week run; sample the
  # axis at a step of 50 weeks to find the years it spans.
  probe <- unique(c(seq(lo, hi, by = 50), hi))
  starts <- unlist(lapply(probe, function(p) {
    near <- max(lo, p - 53):min(hi, p + 53)
    near[on_step(near, step, FALSE, calendar)]
  }))
  sort(unique(starts))
}

# The subsets of an axis's breaks that the guide tries, densest first:
# every break, then the steps of the scale's plan (step_plan());
# forced breaks (limits given as weeks) are in every subset. Breaks between
# weeks (dates given as breaks) thin to every 2nd, 4th...
break_levels <- function(values, plan, calendar, forced = numeric()) {
  keep <- values %in% forced
  whole <- is.finite(values) & values == round(values) & abs(values) <= .Machine$integer.max
  masks <- if (all(whole)) {
    # Steps finer than the candidates (quarters on a long axis) would pick
    # an irregular subset of them.
    spacing <- if (length(values) > 1L) stats::median(diff(sort(values))) else 1
    plan <- plan[plan$step >= spacing, , drop = FALSE]
    Map(function(step, even) on_step(values, step, even, calendar) | keep, plan$step, plan$even)
  } else {
    lapply(2^(0:12), function(k) (seq_along(values) - 1L) %% k == 0L | keep)
  }
  masks <- c(list(rep(TRUE, length(values))), masks)
  counts <- vapply(masks, sum, 0L)
  masks[counts > 0L & !duplicated(masks)]
}

# The weeks of limits given as weeks or week labels, which the axis labels
# whatever else it leaves out.
forced_break_weeks <- function(limits, template) {
  if (!(is_week(limits) || (is.character(limits) && !is.object(limits)))) return(numeric())
  weeks <- as.numeric(unclass(as_same_kind(limits, template, arg = "limits")))
  weeks[!is.na(weeks)]
}

week_spacing <- function(span, n.breaks) {
  fits <- default_steps[span / default_steps <= max(1, n.breaks)]
  if (length(fits)) fits[[1]] else default_steps[[length(default_steps)]]
}
