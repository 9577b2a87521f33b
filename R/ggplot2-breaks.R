# Breaks of week scales. ggplot2 asks for breaks before it knows how large
# the plot will be drawn, so an axis gets candidates: every week on an axis
# of about a year, the first week of each quarter (weeks 1, 14, 27 and 40)
# on one of up to about ten years, the first week of every year (or of every
# other, fifth... year) on longer ones. The axis guide (guide_axis_week())
# then labels, when the plot is drawn, as many of them as fit: all, or a
# regular subset (break_levels()). Limits given as weeks are always among
# the breaks. Legends, which have room for a few labels only, get about
# `n.breaks` of them.
#
# Breaks are given as positions (which a secondary axis, whose scale does
# not know weeks, can use as they are); labels get them as weeks.

week_breaks <- function(limits, every, n.breaks, template, forced = numeric()) {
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
  at <- if (is.null(every)) candidate_breaks(lo, hi, template)
        else if (every %% 52 == 0) year_start_breaks(lo, hi, every %/% 52, template)
        else (lo:hi)[anchored_weeks(new_weeks(lo:hi, template), every)]
  forced <- forced[!is.na(forced) & forced >= lo & forced <= hi]
  as_positions(sort(unique(c(at, forced))), template)
}

candidate_breaks <- function(lo, hi, template) {
  if (hi - lo <= 60) return(lo:hi)
  if (hi - lo <= 600) {
    weeks <- new_weeks(lo:hi, template)
    return((lo:hi)[anchored_weeks(weeks, 13)])
  }
  years <- c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000)
  apart <- years[(hi - lo) / 52 / years <= 30]
  year_start_breaks(lo, hi, if (length(apart)) apart[[1]] else 1000, template)
}

# Which of `weeks` start a regular step of `step` weeks counted from week 1
# of each week-year (weeks 1, 3, 5, ... for 2; 1, 14, 27, 40 for 13), so
# that breaks fall on the same week numbers every year, and on week 1. A last week closer
# than a step to the next year's week 1 (week 53 and the like) is left out,
# so that no two are nearer than a step. Steps of whole years keep week 1
# of every year, or of every other year, fifth year...
anchored_weeks <- function(weeks, step) {
  if (step >= 52) {
    return(week_number(weeks) == 1L & week_year(weeks) %% (step %/% 52) == 0L)
  }
  (week_number(weeks) - 1L) %% step == 0L & week_year(weeks + (step - 1L)) == week_year(weeks)
}

# The subsets of an axis's breaks that the guide tries, largest first:
# every break, then regular steps of 2, 4, 13 and 26 weeks and of 1, 2, 5,
# 10... years; forced breaks (limits given as weeks) are in every subset.
# Breaks between weeks (dates given as breaks) thin to every 2nd, 4th...
break_levels <- function(values, template, forced = numeric()) {
  keep <- values %in% forced
  whole <- is.finite(values) & values == round(values) & abs(values) <= .Machine$integer.max
  masks <- if (all(whole)) {
    weeks <- new_weeks(as.integer(values), template)
    lapply(c(1, 2, 4, 13, 26, 52 * c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000)),
           function(step) anchored_weeks(weeks, step) | keep)
  } else {
    lapply(2^(0:12), function(k) (seq_along(values) - 1L) %% k == 0L | keep)
  }
  masks <- c(list(rep(TRUE, length(values))), masks)
  counts <- vapply(masks, sum, 0L)
  masks <- masks[counts > 0L & !duplicated(masks)]
  masks[order(-vapply(masks, sum, 0L))]
}

# The weeks of limits given as weeks or week labels, which the axis labels
# whatever else it leaves out.
forced_break_weeks <- function(limits, template) {
  if (!(is_week(limits) || (is.character(limits) && !is.object(limits)))) return(numeric())
  weeks <- as.numeric(unclass(as_same_kind(limits, template, arg = "limits")))
  weeks[!is.na(weeks)]
}

# Week 1 of every `years_apart`-th week-year between weeks lo and hi.
year_start_breaks <- function(lo, hi, years_apart, template) {
  span <- week_year(new_weeks(as.integer(c(lo, hi)), template))
  years <- seq(ceiling(span[1] / years_apart) * years_apart, span[2] + 1, by = years_apart)
  years <- years[years >= 1 & years <= 9999]
  if (!length(years)) return(numeric())
  starts <- as.numeric(unclass(make_weeks(years, 1L, template)))
  starts[starts >= lo & starts <= hi]
}

week_spacing <- function(span, n.breaks) {
  steps <- c(1, 2, 4, 8, 13, 26, 52 * c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000))
  fits <- steps[span / steps <= max(1, n.breaks)]
  if (length(fits)) fits[[1]] else steps[[length(steps)]]
}
