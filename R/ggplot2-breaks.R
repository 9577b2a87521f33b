# Breaks of week scales. ggplot2 draws a gridline at every break of an axis,
# and asks for the breaks before it knows how large the plot will be drawn;
# the axis guide (guide_axis_week()) then labels, when the plot is drawn,
# the densest regular subset of them whose labels fit the panel. So the
# breaks are a readable set on their own: a regular step of weeks (the
# grid) about twice as dense as the labels that fit when the plot is drawn
# 8 inches wide, estimated from the labels' text (grid_step()); the guide
# labels every break where there is room, and thins to coarser steps that
# fall on the grid (break_levels()) where there is not, asking the scale's
# transformation for fewer breaks. Limits given as weeks are always among
# the breaks. Legends, which have room for a few labels only, get about
# `n.breaks` of them.
#
# Breaks are given as positions (which a secondary axis, whose scale does
# not know weeks, can use as they are); labels get them as weeks.
#
# Steps are counted on a calendar of cycles (week-years on a week axis)
# numbered from 1: week_calendar() gives it for plain week positions, and
# an axis that places weeks elsewhere (a season axis, whose positions are
# slots) gives its own, with the same two functions.

# The steps, in weeks, that an axis may be labelled at, densest first:
# 1, 2, 4, 8 and 16 weeks, quarters and half years, then years.
default_steps <- c(1, 2, 4, 8, 13, 16, 26, 52 * c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000))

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

# Which of the whole positions `at` a step keeps; none that the calendar
# has no week number for (places beyond a season).
on_step <- function(at, step, even, calendar) {
  if (even) return(at %% step == 0)
  number <- calendar$number(at)
  cycle <- calendar$cycle(at)
  kept <- if (step >= 52) number == 1L & cycle %% (step %/% 52) == 0L
          else (number - 1L) %% step == 0L & calendar$cycle(at + (step - 1)) == cycle
  !is.na(kept) & kept
}

# The default breaks of a week scale, a function of its limits as
# positions, as positions that carry the kind of `template`. They are a
# step of `plan` (from step_plan()): every `every` weeks if asked for (the
# plan's first step); else about `n.breaks` of them if asked for (legends
# ask for 5); else, on axes, a grid found from `extent`, how far the labels
# of positions reach along the axis (grid_step()). `forced` positions (limits given as weeks) are
# always breaks. Asked for at most `n` breaks for some breaks (as the axis
# guide asks where fewer labels fit), it gives those of the densest step
# of the plan whose weeks between the first and last of them are all among
# them, and at most `n`: down to none but the forced ones.
week_breaks <- function(template, plan, calendar, forced = numeric(), extent = NULL,
                        every = NULL, n.breaks = NULL) {
  function(limits, n = NULL) {
    if (!is.null(n)) return(as_positions(fewer_breaks(limits, n, plan, calendar, forced), template))
    limits <- limits[is.finite(limits)]
    if (length(limits) < 2L) return(as_positions(numeric(), template))
    edges <- range(limits)
    lo <- ceiling(edges[1])
    hi <- floor(edges[2])
    if (hi < lo || hi > .Machine$integer.max || lo < -.Machine$integer.max) {
      return(as_positions(numeric(), template))
    }
    row <- if (!is.null(every)) {
      1L
    } else if (!is.null(n.breaks)) {
      match(week_spacing(diff(edges), n.breaks, plan$step), plan$step)
    } else if (!is.null(extent)) {
      grid_step(lo, hi, plan, calendar, extent)
    } else {
      1L
    }
    at <- steps_between(lo, hi, plan$step[row], plan$even[row], calendar)
    forced <- forced[!is.na(forced) & forced >= lo & forced <= hi]
    as_positions(sort(unique(c(at, forced))), template)
  }
}

fewer_breaks <- function(breaks, n, plan, calendar, forced) {
  breaks <- breaks[is.finite(breaks) & breaks == round(breaks) & abs(breaks) <= .Machine$integer.max]
  if (!length(breaks)) return(numeric())
  lo <- min(breaks)
  hi <- max(breaks)
  forced <- forced[!is.na(forced) & forced >= lo & forced <= hi]
  # A step finer than the breaks can't fall on them all.
  spacing <- if (length(breaks) > 1L) min(diff(sort(breaks))) else 1
  if (n >= 1) {
    for (i in seq_len(nrow(plan))) {
      if (plan$step[i] < spacing || fewest_breaks(lo, hi, plan$step[i]) > n) next
      at <- steps_between(lo, hi, plan$step[i], plan$even[i], calendar)
      if (length(at) <= n && all(at %in% breaks)) return(sort(unique(c(at, forced))))
    }
  }
  forced
}

# The room labels have on an axis drawn 8 inches wide (less the other axis,
# the legend and the margins), and how far a label reaches along the axis:
# as drawn by ggplot2's default theme (8.8 points), about 0.6 em a
# character on its longest line and 1.2 em a line, turned by `angle`; and
# half an em between labels.
nominal_axis_inches <- 6.5
label_inches <- function(labels, angle = 0) {
  lines <- strsplit(as.character(labels), "\n", fixed = TRUE)
  chars <- vapply(lines, function(l) if (length(l) && !anyNA(l)) max(nchar(l)) else 0L, 0L)
  count <- vapply(lines, function(l) if (length(l) && !anyNA(l)) length(l) else 0L, 0L)
  em <- 8.8 / 72
  turn <- angle * pi / 180
  chars * 0.6 * em * abs(cos(turn)) + count * 1.2 * em * abs(sin(turn))
}
label_gap_inches <- 0.5 * 8.8 / 72

# The row of `plan` to put breaks at, on an axis from lo to hi: the densest
# step whose breaks number at most twice the labels that fit at 8 inches
# (`extent` gives how far the labels of positions reach along the axis),
# and on which those labels' step falls, so that the guide can label it.
grid_step <- function(lo, hi, plan, calendar, extent) {
  # The axis reaches a little past the weeks it shows (ggplot2 widens it by
  # a twentieth on each side).
  inch <- nominal_axis_inches / (1.1 * (hi - lo + 1))
  at_step <- function(i) steps_between(lo, hi, plan$step[i], plan$even[i], calendar)
  # A label reaches at least a tenth of an inch: steps that give more
  # breaks than such labels could stand side by side are not looked at.
  most <- nominal_axis_inches / (0.1 + label_gap_inches)
  fits <- function(i) {
    if (fewest_breaks(lo, hi, plan$step[i]) > most) return(FALSE)
    at <- at_step(i)
    n <- length(at)
    if (n < 2L) return(TRUE)
    if (n > most) return(FALSE)
    width <- extent(at)
    all(diff(at) * inch >= (width[-1L] + width[-n]) / 2 + label_gap_inches)
  }
  labelled <- nrow(plan)
  for (i in seq_len(nrow(plan))) {
    if (fits(i)) {
      labelled <- i
      break
    }
  }
  shown <- at_step(labelled)
  most <- 2 * max(length(shown), 1L)
  for (i in seq_len(labelled - 1L)) {
    if (fewest_breaks(lo, hi, plan$step[i]) > most) next
    at <- at_step(i)
    if (length(at) <= most && all(shown %in% at)) return(i)
  }
  labelled
}

# Fewer breaks than a step of weeks gives from lo to hi (a step counted
# from week 1 of each year leaves out up to a quarter of them at the turn
# of the year), to leave steps aside without looking at every week.
fewest_breaks <- function(lo, hi, step) floor(0.75 * (hi - lo + 1) / step) - 1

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

# The subsets of an axis's breaks `values` that the guide tries, densest
# first: every break, then those that the axis's transformation gives for
# them when asked for fewer and fewer (week_breaks(): a coarser step on the
# same grid each time, down to none but limits given as weeks). Breaks
# between weeks (dates given as breaks) thin to every 2nd, 4th...
break_levels <- function(values, transformation) {
  masks <- list(rep(TRUE, length(values)))
  whole <- is.finite(values) & values == round(values) & abs(values) <= .Machine$integer.max
  if (!all(whole)) {
    masks <- c(masks, lapply(2^(1:12), function(k) (seq_along(values) - 1L) %% k == 0L))
  } else if (length(values) > 1L) {
    given <- transformation$inverse(values)
    n <- length(values)
    while (n > 0L) {
      at <- transformation$transform(transformation$breaks(given, n - 1L))
      masks <- c(masks, list(values %in% at))
      n <- min(n - 1L, length(at))
    }
  }
  counts <- vapply(masks, sum, 0L)
  masks[counts > 0L & !duplicated(masks)]
}

# Minor gridlines: at the weeks of the densest step of the plan whose
# breaks include the major ones and stand at least a tenth of an inch apart
# (weeks on a short axis, every 2nd week on a longer one) when the plot is
# drawn 8 inches wide; none where every step finer than the breaks would
# stripe the panel.
week_minor_breaks <- function(major, limits, plan, calendar) {
  major <- major[is.finite(major)]
  limits <- sort(as.numeric(limits))
  if (length(major) < 2L || length(limits) != 2L || any(!is.finite(limits))) return(numeric())
  lo <- ceiling(limits[1])
  hi <- floor(limits[2])
  spacing <- min(diff(sort(major)))
  inch <- nominal_axis_inches / (limits[2] - limits[1])
  for (i in seq_len(nrow(plan))) {
    step <- plan$step[i]
    if (step >= spacing) break
    if (step * inch < 0.15) next
    at <- steps_between(lo, hi, step, plan$even[i], calendar)
    if (all(major[major >= lo & major <= hi] %in% at)) return(setdiff(at, major))
  }
  numeric()
}

# The weeks of limits given as weeks or week labels, which the axis labels
# whatever else it leaves out.
forced_break_weeks <- function(limits, template) {
  if (!(is_week(limits) || (is.character(limits) && !is.object(limits)))) return(numeric())
  weeks <- as.numeric(unclass(as_same_kind(limits, template, arg = "limits")))
  weeks[!is.na(weeks)]
}

week_spacing <- function(span, n.breaks, steps = default_steps) {
  fits <- steps[span / steps <= max(1, n.breaks)]
  if (length(fits)) fits[[1]] else steps[[length(steps)]]
}
