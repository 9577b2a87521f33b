#' Week scales for ggplot2
#'
#' @description
#' Week vectors mapped to an aesthetic get these scales on their own when
#' kivund is attached: an epi curve is `ggplot(counts, aes(week, n)) +
#' geom_col()`. Call them to set breaks, labels, limits or the title.
#'
#' Whole weeks, to shade or bracket them, and places between bars: a week's
#' bar spans from its first edge to its last; a week given as a
#' position (`xmin = "2013-W14"`) is the middle of its bar. To shade or
#' bracket whole weeks, give their edges: `week_edge_start(w)` is where week
#' `w` begins on the axis and `week_edge_end(w)` where it ends, which is
#' also where the next week begins: the place for a mark or label between
#' two bars.
#'
#' ```
#' w <- as_epiweek(c("2013-W14", "2013-W16"))
#' annotate("rect", xmin = week_edge_start(w[1]), xmax = week_edge_end(w[2]),
#'          ymin = -Inf, ymax = Inf, alpha = 0.2)
#' geom_vline(xintercept = week_edge_end(as_epiweek("2013-W18")))
#' geom_rect(aes(xmin = week_edge_start(week), xmax = week_edge_end(week), ...))
#' ```
#'
#' Edges carry their kind of week: edges of ISO weeks on an axis of epi
#' weeks are an error of class `kivund_error_mixed_kinds`.
#'
#' @section Breaks and labels:
#' On the `x` and `y` axes, breaks fall on whole weeks, a regular step of
#' them chosen from the axis's length and its labels' text, so that the
#' gridlines, which stand at the breaks, are at most twice as many as the
#' labels of the plot drawn 8 inches wide. Minor gridlines stand at the
#' weeks between (or every 2nd week, and so on) only where they stand
#' apart. When the plot is drawn, the axis guide ([guide_axis_week()])
#' labels the densest regular subset of the breaks whose labels fit the
#' panel side by side: every break, every 2nd, 4th, 8th or 16th week,
#' quarters (weeks 1, 14, 27, 40), half years, then years (every year, 2nd,
#' 5th, 10th... year), as far as those steps fall on the breaks, on each
#' panel of a faceted plot, with ticks only where there are labels. A label
#' that would stick out past the panel's edge is moved inward, its tick kept
#' in place. A year-long curve drawn 8 inches wide is labelled every 4
#' weeks, on gridlines every 4 weeks and minor ones every 2nd week. Week
#' numbers step from week 1 of each year, so that the same weeks are
#' labelled every year (week 53 is left out where it would crowd week 1);
#' dates ([label_week_start()]) step evenly, 28 days for every 4 weeks, week
#' 53 or not. The year is written under the first label and under each
#' label where it changes.
#'
#' `every = k` puts breaks every k-th week (counted the same way) and labels
#' them wherever they fit; where they don't, the guide falls back on steps
#' that are multiples of `k` and as dense as those it would choose by
#' default, never sparser.
#'
#' @section Positions:
#' Positions are read in the scale's kind of week, wherever they come from
#' (mapped data, `geom_vline(xintercept = )`, [ggplot2::annotate()],
#' `limits`, `breaks`): weeks of that kind as they are; week labels such as
#' `"2021-W05"` as weeks of that kind; a `Date` at its own day within its
#' week (a line for 1 February is drawn a day into the bar of a week that
#' starts on 31 January), a `POSIXct` at its time of day. Numbers and weeks
#' of another kind are an error of class `kivund_error_mixed_kinds`: a week
#' scale never reads a day count as a week. A scale learns its kind from
#' the first weeks it meets, so dates and labels need a layer of weeks
#' before them, or the scale's `kind`.
#'
#' @section Season axes:
#' `scale_x_week(season = 40)` overlays seasons on one axis: each week is
#' placed by its week number in season order, W40 ... W52, W53, W01 ...
#' W39 (see [week_of_season()] with `slots = TRUE`), so that W01 of every
#' season stands in one place. The W53 slot is on the axis when a season
#' drawn has a week 53 (2020/21, or the season under way when it will have
#' one); otherwise W52 is followed by W01. Seasons are told apart by
#' colour, `aes(colour = week_season(week))`, whose legend keeps the
#' seasons in time order. Dates, week labels and week edges are placed as
#' on a week axis, by their day within their week: a `Date` lands at its
#' week's slot plus its day.
#'
#' Labels are week numbers without years, stepped from the season's first
#' week as in a season of 52 weeks (every 4th: W40, W44, W48, W52, W04...;
#' every 16th: W40, W04, W20, W36), so that the season's start is labelled
#' at every size, on every panel, and the labels are the same whether a W53
#' slot is drawn or not; W53 is labelled only where every week is. `labels`
#' takes [label_week_number()] (its `prefix`) or a function of week
#' numbers; labels of days or years are refused, since they differ between
#' seasons.
#'
#' The axis spans the weeks of the data. To draw the whole season, W40 to
#' W39, while a season is under way (or to zoom), give its first and last
#' weeks to `coord_cartesian()`:
#' `coord_cartesian(xlim = c("2026-W40", "2027-W39"))` (week labels or weeks
#' of any season: they are placed by their week numbers). The axis is then
#' labelled across the whole season, weeks to come included. `limits` can't
#' be set on a season axis.
#'
#' In a season without week 53 a line runs from W52 to W01 across an empty
#' W53 slot; the section "Week 53" of [complete_season_weeks()], which
#' completes weekly counts per season, shows how to break it there instead.
#'
#' @section Limits:
#' Limits given as weeks keep the whole bars of both limit weeks (the axis
#' reaches half a week past each) and are labelled; limits given as dates
#' reach the edges of those days, and date-times are limits at their own
#' instants. Limits are set on the week scale,
#' `scale_x_week(limits = c("2014-W45", "2015-W05"))` (weeks, labels or
#' dates; `NA` for the data's own end), or by zooming without dropping data,
#' `coord_cartesian(xlim = c("2014-W45", "2015-W05"))` (weeks, labels or
#' dates), which labels the whole range it shows, weeks without data
#' included (breaks are not put in the margins that ggplot2 adds around the
#' data or the limits). ggplot2's `xlim()` and `lims()` can't be used: they put a scale
#' for numbers, text or dates in place of the week scale. With week labels
#' the plot fails with an error of class `kivund_error_mixed_kinds` that
#' names the calls above; with weeks or dates the error comes from ggplot2
#' ("no applicable method for 'limits'", "date_trans works with objects of
#' class Date only"), as it does when the first layer that maps `x` holds
#' dates (a `geom_vline(xintercept = as.Date(...))` before the weeks): put
#' the layer of weeks first, or add `scale_x_week()` to the plot.
#'
#' Weeks mapped to `colour` or `fill` (also `size` and `alpha`) get a
#' continuous scale, a gradient whose legend is labelled with weeks; weeks
#' mapped to `shape` or `linetype` get a discrete scale with one legend
#' entry per week, in week order.
#'
#' @param guide The axis guide; by default [guide_axis_week()], which
#'   labels as many breaks as fit when the plot is drawn.
#' @param minor_breaks Weeks, week labels or dates at which to put minor
#'   gridlines, a function of the limits that returns them, or `NULL` for
#'   none; by default, weeks between the breaks where they stand apart.
#' @param name,expand,position,... As for [ggplot2::scale_x_continuous()]
#'   (or its `y` twin), `sec.axis` among them; for the other
#'   aesthetics, `...` goes to [ggplot2::scale_colour_gradient()],
#'   [ggplot2::scale_fill_gradient()], [ggplot2::scale_size()],
#'   [ggplot2::scale_alpha()], [ggplot2::scale_shape()] or
#'   [ggplot2::scale_linetype()], as the name says.
#' @param every Spacing of the breaks in weeks, a whole number; `NULL`
#'   chooses them.
#' @param n.breaks About how many breaks to aim for when `every` is `NULL`;
#'   on axes, `NULL` (the default) chooses them from the axis's length and
#'   labels (see "Breaks and labels").
#' @param breaks Weeks, week labels or dates at which to put breaks, instead
#'   of a spacing; or a function of the limits that returns them.
#' @param labels A function from weeks to labels: [label_week_number()] by
#'   default on axes, [format()][week-labels] on legends; see
#'   [week-axis-labels] for others. Functions for dates, such as
#'   `scales::label_date()`, are refused in favour of [label_week_start()].
#' @param limits Two weeks, week labels or dates (`NA` for the data's own
#'   end), or `NULL` for the range of the data. Weeks of another kind than
#'   the data's are an error that names `limits`.
#' @param kind A week vector whose kind the scale shows, such as
#'   `as_epiweek(NA)`; taken from the data when `NULL`.
#' @return A ggplot2 scale: on axes, of class `ScaleContinuousWeek` (its
#'   subclass `ScaleContinuousSeason` for a season axis), made as ggplot2
#'   makes its date scales; for `week_edge_start()` and `week_edge_end()`,
#'   positions on a week axis, one for each week.
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' counts <- data.frame(week = as_epiweek(c("2020-W50", "2020-W51", "2020-W53", "2021-W02")),
#'                      n = c(3, 7, 4, 9))
#' ggplot(counts, aes(week, n)) + geom_col()
#' ggplot(counts, aes(week, n)) + geom_col() +
#'   geom_vline(xintercept = as.Date("2021-01-01"), linetype = "dashed")
#' ggplot(counts, aes(week, n)) + geom_col() + scale_x_week(labels = label_week())
#' ggplot(counts, aes(week, n)) + geom_col() +
#'   scale_x_week(limits = c("2020-W50", "2020-W53"))
#' ggplot(counts, aes(n, n, colour = week)) + geom_point(size = 4)
#' ggplot(counts, aes(n, n, shape = week)) + geom_point(size = 4)
#' # Shading whole weeks, and a line between two bars.
#' ggplot(counts, aes(week, n)) + geom_col() +
#'   annotate("rect", xmin = week_edge_start(as_epiweek("2020-W51")),
#'            xmax = week_edge_end(as_epiweek("2020-W53")), ymin = -Inf, ymax = Inf,
#'            alpha = 0.2, fill = "red") +
#'   geom_vline(xintercept = week_edge_end(as_epiweek("2020-W53")), linetype = "dotted")
#' # Seasons overlaid, week 40 to week 39.
#' flu <- data.frame(week = seq(as_epiweek("2019-W40"), as_epiweek("2021-W39"), by = 1))
#' flu$n <- round(100 * exp(-((week_of_season(flu$week) - 20)^2) / 30))
#' ggplot(complete_season_weeks(flu, week), aes(week, n, colour = week_season(week))) +
#'   geom_line() + scale_x_week(season = 40)
#' # The season under way, drawn whole from W40 to W39.
#' now <- flu[flu$week >= as_epiweek("2020-W40") & flu$week <= as_epiweek("2020-W50"), ]
#' ggplot(now, aes(week, n)) + geom_line() + scale_x_week(season = 40) +
#'   coord_cartesian(xlim = c("2020-W40", "2021-W39"))
#' @param x For `week_edge_start()` and `week_edge_end()`, a week vector.
#' @param season For a season axis, the week number seasons start at (1 to
#'   52, such as 40); `NULL` (the default) for a plain week axis. See the
#'   section "Season axes".
#' @name week-scales
NULL

#' @rdname week-scales
#' @export
scale_x_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = NULL,
                         breaks = ggplot2::waiver(), labels = label_week_number(), limits = NULL,
                         minor_breaks = ggplot2::waiver(), expand = ggplot2::waiver(),
                         position = "bottom",
                         guide = guide_axis_week(), kind = NULL, season = NULL, ...) {
  week_axis_scale(ggplot2::scale_x_continuous, "scale_x_week", name = name, every = every,
                  n.breaks = n.breaks, breaks = breaks, labels = labels, limits = limits,
                  minor_breaks = minor_breaks, expand = expand, position = position,
                  guide = guide, kind = kind, season = season, ...)
}

#' @rdname week-scales
#' @export
scale_y_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = NULL,
                         breaks = ggplot2::waiver(), labels = label_week_number(), limits = NULL,
                         minor_breaks = ggplot2::waiver(), expand = ggplot2::waiver(),
                         position = "left",
                         guide = guide_axis_week(), kind = NULL, season = NULL, ...) {
  week_axis_scale(ggplot2::scale_y_continuous, "scale_y_week", name = name, every = every,
                  n.breaks = n.breaks, breaks = breaks, labels = labels, limits = limits,
                  minor_breaks = minor_breaks, expand = expand, position = position,
                  guide = guide, kind = kind, season = season, ...)
}

#' @rdname week-scales
#' @export
scale_colour_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                              breaks = ggplot2::waiver(), labels = format, limits = NULL,
                              kind = NULL, ...) {
  week_palette_scale(ggplot2::scale_colour_gradient(...), "scale_colour_week", name = name,
                     every = every, n.breaks = n.breaks, breaks = breaks, labels = labels,
                     limits = limits, kind = kind)
}

#' @rdname week-scales
#' @export
scale_color_week <- scale_colour_week

#' @rdname week-scales
#' @export
scale_fill_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                            breaks = ggplot2::waiver(), labels = format, limits = NULL,
                            kind = NULL, ...) {
  week_palette_scale(ggplot2::scale_fill_gradient(...), "scale_fill_week", name = name,
                     every = every, n.breaks = n.breaks, breaks = breaks, labels = labels,
                     limits = limits, kind = kind)
}

#' @rdname week-scales
#' @export
scale_size_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                            breaks = ggplot2::waiver(), labels = format, limits = NULL,
                            kind = NULL, ...) {
  week_palette_scale(ggplot2::scale_size(...), "scale_size_week", name = name,
                     every = every, n.breaks = n.breaks, breaks = breaks, labels = labels,
                     limits = limits, kind = kind)
}

#' @rdname week-scales
#' @export
scale_alpha_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                             breaks = ggplot2::waiver(), labels = format, limits = NULL,
                             kind = NULL, ...) {
  week_palette_scale(ggplot2::scale_alpha(...), "scale_alpha_week", name = name,
                     every = every, n.breaks = n.breaks, breaks = breaks, labels = labels,
                     limits = limits, kind = kind)
}

#' @rdname week-scales
#' @export
scale_shape_week <- function(name = ggplot2::waiver(), ...) {
  discrete_week_scale(ggplot2::scale_shape(name = name, ...))
}

#' @rdname week-scales
#' @export
scale_linetype_week <- function(name = ggplot2::waiver(), ...) {
  discrete_week_scale(ggplot2::scale_linetype(name = name, ...))
}

# A discrete scale takes only factors, text and logicals: it learns weeks as
# a factor of their labels in week order, and maps them by label, which is
# what as.character() gives for weeks.
discrete_week_scale <- function(scale) {
  ggplot2::ggproto(NULL, scale, train = function(self, x, ...) {
    if (is_week(x)) x <- factor(x)
    ggplot2::ggproto_parent(scale, self)$train(x, ...)
  })
}

# Weeks ask for a week scale, found by name ("scale_colour_week" and so on)
# among the attached packages; "continuous" is ggplot2's fallback when none
# is found.
scale_type_week <- function(x) c("week", "continuous")

#' Week scales found by the name of an aesthetic
#'
#' ggplot2 4.x looks up the default scale of a layer's aesthetic by that
#' aesthetic's own name, `scale_xmin_week` for weeks or week edges mapped to
#' `xmin`, where ggplot2 3.x looked for `scale_x_week`. These give
#' [scale_x_week()] or [scale_y_week()], so that a plot whose only layer maps
#' weeks to `xmin` and `xmax` (or `ymin` and `ymax`), or to `xintercept` (or
#' `yintercept`), still gets a week axis. There is one per aesthetic that a
#' layer maps without `x` (or `y`): ggplot2 4.x looks up each aesthetic of a
#' layer, and a second week scale for the same axis would replace the first
#' with a message. Add `scale_x_week()` or `scale_y_week()` to set the axis
#' yourself.
#'
#' @param ... Passed on to [scale_x_week()] or [scale_y_week()].
#' @return A week scale.
#' @keywords internal
#' @name week-scales-by-aesthetic
NULL

#' @rdname week-scales-by-aesthetic
#' @export
scale_xmin_week <- function(...) scale_x_week(...)
#' @rdname week-scales-by-aesthetic
#' @export
scale_xintercept_week <- function(...) scale_x_week(...)
#' @rdname week-scales-by-aesthetic
#' @export
scale_ymin_week <- function(...) scale_y_week(...)
#' @rdname week-scales-by-aesthetic
#' @export
scale_yintercept_week <- function(...) scale_y_week(...)

# A week axis, or a season axis when `season` is given. `like` is ggplot2's
# continuous scale for the same axis, whose aesthetics it serves.
week_axis_scale <- function(like, caller, name, every, n.breaks, breaks, labels, limits,
                            minor_breaks, expand, position, guide, kind, season,
                            sec.axis = ggplot2::waiver(), ...) {
  fields <- week_scale_fields(every, n.breaks, labels, limits, kind, breaks, caller)
  class <- "ScaleContinuousWeek"
  labeller <- week_labeller(labels, caller)
  if (!is.null(season)) {
    fields$season_start <- check_season_start(season, caller)
    if (!is.null(limits)) {
      abort_argument(
        bullets("`limits` can't be set on a season axis.",
                i = sprintf("Zoom with `coord_cartesian(%slim = c(\"2020-W45\", \"2021-W10\"))`: weeks are placed by their week number.",
                            substr(caller, 7L, 7L))),
        "limits")
    }
    class <- "ScaleContinuousSeason"
    fields$week_anchor <- "cycle"
    labeller <- season_labeller(labels, caller)
  }
  scale <- new_week_scale(class, list(
    aesthetics = like()$aesthetics, palette = identity, name = name,
    breaks = week_breaks_given(breaks), minor_breaks = week_breaks_given(minor_breaks),
    labels = labeller, limits = week_limits(limits, widen = TRUE),
    expand = expand, na.value = NA_real_, guide = guide, position = position, ...
  ), fields)
  set_secondary_axis(scale, sec.axis)
}

# Weeks on colour, fill, size or alpha. `like` is ggplot2's continuous
# scale for them, made with the user's arguments, whose palette, legend and
# the like the week scale takes.
week_palette_scale <- function(like, caller, name, every, n.breaks, breaks, labels, limits,
                               kind) {
  fields <- week_scale_fields(every, n.breaks, labels, limits, kind, breaks, caller)
  new_week_scale("ScaleContinuousWeekPalette", list(
    aesthetics = like$aesthetics, palette = like$palette, name = name,
    breaks = week_breaks_given(breaks),
    labels = week_labeller(labels, caller), limits = week_limits(limits, widen = FALSE),
    rescaler = like$rescaler, oob = like$oob, expand = like$expand, na.value = like$na.value,
    guide = like$guide
  ), fields)
}

# The arguments every week scale takes, checked, as the scale's fields.
week_scale_fields <- function(every, n.breaks, labels, limits, kind, breaks, caller) {
  if (!is.null(every)) check_whole_number(every, "every", "a whole number of weeks, or NULL")
  if (!is.null(every) && every < 1) abort_argument("`every` must be at least one week.", "every")
  if (!is.null(n.breaks)) check_whole_number(n.breaks, "n.breaks", "a whole number, or NULL")
  if (!is.function(labels)) {
    abort_argument(sprintf("`labels` must be a function of weeks, not %s.", describe_class(labels)),
                   "labels")
  }
  if (!is.null(kind) && !is_week(kind)) {
    abort_argument(sprintf("`kind` must be a week vector, such as `as_epiweek(NA)`, not %s.",
                           describe_class(kind)), "kind")
  }
  check_week_limits(limits, caller)
  kind_from <- if (!is.null(kind)) "kind" else if (is_week(limits)) "limits"
               else if (is_week(breaks)) "breaks"
  list(week_kind = if (is.null(kind)) week_template_of(list(limits, breaks)) else kind[0],
       week_kind_from = kind_from, week_call = call(caller), week_every = every,
       week_n_breaks = if (is.null(every)) n.breaks, week_anchor = label_anchor(labels),
       week_limits = limits)
}

# Breaks given as labels are read once the scale knows its kind of week:
# ggplot2 calls this function then, with weeks of that kind.
week_breaks_given <- function(breaks) {
  if (is.character(breaks) && !is.object(breaks)) weeks_when_known(breaks) else breaks
}

# Limits as positions on the scale. On a position scale a week is drawn as a
# bar or box about half a week wide on each side of its index, so limits
# given as weeks reach half a week past the first and last weeks: they keep
# the whole bars of both limit weeks, and the week just outside stays
# outside. Dates are limits at the edges of their days, date-times at their
# own instants. Week
# labels and dates are placed once the scale knows its kind of week.
week_limits <- function(limits, widen) {
  if (is.null(limits) || is.function(limits)) return(limits)
  half <- if (widen) c(-0.5, 0.5) else c(0, 0)
  if (is_week(limits)) return(as_positions(as.numeric(unclass(limits)) + half, limits[0]))
  force(limits)
  function(range) {
    template <- positions_template(range)
    at <- if (inherits(limits, c("Date", "POSIXt"))) {
      day_positions(limits, template) +
        if (widen && inherits(limits, "Date")) c(-1, 1) / 14 else 0
    } else {
      as.numeric(unclass(as_same_kind(limits, template, arg = "limits"))) + half
    }
    # A missing limit stands for the data's own end, as in ggplot2.
    as_positions(ifelse(is.na(at), as.numeric(unclass(range)), at), template)
  }
}

# Limits are weeks, week labels, dates or date-times; numbers would be read
# as week indices, which nobody writes.
check_week_limits <- function(limits, caller) {
  if (is.null(limits) || is.function(limits) || is_week(limits) || is_missing_values(limits) ||
      inherits(limits, c("Date", "POSIXt")) || (is.character(limits) && !is.object(limits))) {
    if (length(limits) == 2L || is.null(limits) || is.function(limits)) return(invisible())
    abort_argument(sprintf("`limits` must be two weeks, week labels or dates, not %d values.",
                           length(limits)), "limits")
  }
  abort_argument(
    bullets(sprintf("`limits` must be weeks, week labels or dates, not %s.", describe_class(limits)),
            i = sprintf("Write them as labels, such as `%s(limits = c(\"2014-W45\", \"2015-W05\"))`.",
                        caller)),
    "limits")
}

# The labels function of a scale, called with weeks. A function for dates
# (scales::label_date() and the like) is refused with the week function that
# does its work.
week_labeller <- function(labels, caller) {
  force(labels)
  function(x) {
    weeks <- weeks_at_positions(x)
    tryCatch(labels(weeks), kivund_error_argument = function(e) {
      if (!identical(e$arg, "format") || identical(attr(labels, "kivund_labels"), TRUE)) stop(e)
      abort_argument(
        bullets("`labels` must be a function of weeks; this one formats dates.",
                x = conditionMessage(e),
                i = sprintf("For the first day of each week, use `%s(labels = label_week_start(\"%%d %%b\"))`.",
                            caller)),
        "labels")
    })
  }
}

weeks_when_known <- function(labels) {
  force(labels)
  function(limits, ...) as_same_kind(labels, positions_template(limits), arg = "breaks")
}

# Weeks are never cast to numbers. The cast is asked for where weeks meet a
# scale for numbers or text, as after ggplot2's xlim() or lims() with week
# labels, which make a discrete scale in place of the week scale: the
# message names the calls that set limits on a week axis.
cast_week_to_number <- function(x, to, ..., x_arg = "", to_arg = "", call = NULL) {
  vctrs::stop_incompatible_cast(
    x, to, x_arg = x_arg, to_arg = to_arg,
    details = bullets(
      sprintf("%s are not numbers.", capitalise(week_kind(x))),
      i = paste("On a plot, `xlim()` and `lims()` put a scale that can't place weeks in place",
                "of the week scale: set limits with",
                "`scale_x_week(limits = c(\"2014-W45\", \"2015-W05\"))`, or zoom with",
                "`coord_cartesian(xlim = c(\"2014-W45\", \"2015-W05\"))`.")),
    class = c("kivund_error_mixed_kinds", "kivund_error"),
    call = call %||% user_call())
}

# The kind given to a scale through weeks as its breaks or limits, if any.
week_template_of <- function(candidates) {
  for (candidate in candidates) if (is_week(candidate)) return(candidate[0])
  NULL
}

# scales 1.3.0 renamed trans_new() to new_transform(); the old name still
# works there but is superseded.
new_scales_transform <- function(name, transform, inverse, breaks, domain) {
  constructor <- if ("new_transform" %in% getNamespaceExports("scales")) "new_transform"
                 else "trans_new"
  getExportedValue("scales", constructor)(name, transform = transform, inverse = inverse,
                                          breaks = breaks, domain = domain)
}

