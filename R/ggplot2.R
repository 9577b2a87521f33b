#' Week scales for ggplot2
#'
#' Week vectors mapped to an aesthetic get these scales on their own when
#' kivund is attached: an epi curve is `ggplot(counts, aes(week, n)) +
#' geom_col()`. Call them to set breaks, labels, limits or the title.
#'
#' On the `x` and `y` axes, breaks fall on whole weeks, spaced by `every`
#' weeks; by default a spacing of 1, 2, 4, 8, 13, 26 or a multiple of 52
#' weeks that gives about `n.breaks` of them, and each is labelled
#' `"YYYY-Www"`. Automatic breaks stay half a spacing away from the ends of
#' the axis, so that no label runs past the panel, and labels that would
#' overlap on a narrow panel are left out. Limits given as weeks
#' keep the whole bars of both limit weeks: the axis reaches half a week
#' past each of them.
#'
#' Weeks mapped to `colour` or `fill` (also `size` and `alpha`) get a
#' continuous scale, a gradient whose legend is labelled with weeks; weeks
#' mapped to `shape` or `linetype` get a discrete scale with one legend
#' entry per week, in week order.
#'
#' @param guide The axis guide; by default one that leaves out labels that
#'   would overlap others, which happens on narrow facets.
#' @param name,minor_breaks,expand,position,... Passed to
#'   [ggplot2::scale_x_continuous()] (or its `y` twin); for the other
#'   aesthetics, `...` goes to [ggplot2::scale_colour_gradient()],
#'   [ggplot2::scale_fill_gradient()], [ggplot2::scale_size()],
#'   [ggplot2::scale_alpha()], [ggplot2::scale_shape()] or
#'   [ggplot2::scale_linetype()], as the name says.
#' @param every Spacing of the breaks in weeks, a whole number; `NULL`
#'   chooses one.
#' @param n.breaks About how many breaks to aim for when `every` is `NULL`.
#' @param breaks Weeks (or labels) at which to put breaks, instead of a
#'   spacing; or a function of the limits that returns weeks.
#' @param labels A function from weeks to labels; [format()][week-labels] by
#'   default.
#' @param limits Two weeks (or labels), or `NULL` for the range of the data.
#' @param kind A week vector whose kind the scale shows; taken from the data
#'   when the scale is added to a plot that maps weeks.
#' @return A ggplot2 scale.
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' counts <- data.frame(week = as_epiweek(c("2020-W50", "2020-W51", "2020-W53", "2021-W02")),
#'                      n = c(3, 7, 4, 9))
#' ggplot(counts, aes(week, n)) + geom_col()
#' ggplot(counts, aes(week, n)) + geom_col() + scale_x_week(every = 1)
#' ggplot(counts, aes(week, n)) + geom_col() +
#'   scale_x_week(limits = c("2020-W50", "2020-W53"), every = 1)
#' ggplot(counts, aes(n, n, colour = week)) + geom_point(size = 4)
#' ggplot(counts, aes(n, n, shape = week)) + geom_point(size = 4)
#' @name week-scales
NULL

#' @rdname week-scales
#' @export
scale_x_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 6L,
                         breaks = ggplot2::waiver(), labels = format, limits = NULL,
                         minor_breaks = ggplot2::waiver(), expand = ggplot2::waiver(),
                         position = "bottom",
                         guide = ggplot2::guide_axis(check.overlap = TRUE), kind = NULL, ...) {
  week_scale(ggplot2::scale_x_continuous, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, kind = kind,
             position_scale = TRUE, minor_breaks = minor_breaks, expand = expand,
             position = position, guide = guide, ...)
}

#' @rdname week-scales
#' @export
scale_y_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 6L,
                         breaks = ggplot2::waiver(), labels = format, limits = NULL,
                         minor_breaks = ggplot2::waiver(), expand = ggplot2::waiver(),
                         position = "left",
                         guide = ggplot2::guide_axis(check.overlap = TRUE), kind = NULL, ...) {
  week_scale(ggplot2::scale_y_continuous, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, kind = kind,
             position_scale = TRUE, minor_breaks = minor_breaks, expand = expand,
             position = position, guide = guide, ...)
}

#' @rdname week-scales
#' @export
scale_colour_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                              breaks = ggplot2::waiver(), labels = format, limits = NULL,
                              kind = NULL, ...) {
  week_scale(ggplot2::scale_colour_gradient, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, kind = kind,
             position_scale = FALSE, ...)
}

#' @rdname week-scales
#' @export
scale_color_week <- scale_colour_week

#' @rdname week-scales
#' @export
scale_fill_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                            breaks = ggplot2::waiver(), labels = format, limits = NULL,
                            kind = NULL, ...) {
  week_scale(ggplot2::scale_fill_gradient, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, kind = kind,
             position_scale = FALSE, ...)
}

#' @rdname week-scales
#' @export
scale_size_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                            breaks = ggplot2::waiver(), labels = format, limits = NULL,
                            kind = NULL, ...) {
  week_scale(ggplot2::scale_size, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, kind = kind,
             position_scale = FALSE, ...)
}

#' @rdname week-scales
#' @export
scale_alpha_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 5L,
                             breaks = ggplot2::waiver(), labels = format, limits = NULL,
                             kind = NULL, ...) {
  week_scale(ggplot2::scale_alpha, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, kind = kind,
             position_scale = FALSE, ...)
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

week_scale <- function(scale_fun, name, every, n.breaks, breaks, labels, limits, kind,
                       position_scale, ...) {
  if (!is.null(every)) check_whole_number(every, "every", "a whole number of weeks, or NULL")
  if (!is.null(every) && every < 1) abort_argument("`every` must be at least one week.", "every")
  if (!is.function(labels)) {
    abort_argument(sprintf("`labels` must be a function of weeks, not %s.", describe_class(labels)),
                   "labels")
  }
  template <- if (is.null(kind)) week_template_of(list(breaks, limits)) else kind[0]
  trans <- week_trans(template, every, n.breaks, keep_labels_inside = position_scale)
  # Labels given for breaks or limits are read once the scale has seen the
  # data and so knows its kind of week: ggplot2 calls these functions then.
  if (is.character(breaks)) breaks <- weeks_when_known(breaks, trans)
  limits <- week_limits(limits, trans, widen = position_scale)
  args <- list(name = name, breaks = breaks, labels = function(x) labels(x), limits = limits,
               ...)
  # ggplot2 3.5 renamed `trans` to `transform` and warns about the old name.
  args[[if (has_transform_argument()) "transform" else "trans"]] <- trans
  do.call(scale_fun, args)
}

has_transform_argument <- function() {
  "transform" %in% names(formals(ggplot2::continuous_scale))
}

# Limits as numbers on the scale. On a position scale a week is drawn as a
# bar or box about half a week wide on each side of its index, so the
# limits reach half a week past the first and last weeks: limits given as
# weeks keep their whole bars, and the week just outside stays outside.
week_limits <- function(limits, trans, widen) {
  if (is.null(limits) || is.function(limits)) return(limits)
  half <- if (widen) c(-0.5, 0.5) else c(0, 0)
  if (is_week(limits)) return(as.numeric(unclass(limits)) + half)
  if (is.character(limits)) {
    force(limits)
    # A missing limit stands for the data's own end, as in ggplot2.
    return(function(range) {
      weeks <- as.numeric(unclass(as_same_kind(limits, trans$template()))) + half
      ifelse(is.na(weeks), as.numeric(unclass(range)), weeks)
    })
  }
  limits
}

weeks_when_known <- function(labels, trans) {
  force(labels)
  function(...) as_same_kind(labels, trans$template())
}

# A scale that knows its kind of week only once it sees data: the first
# week vector among the arguments, or an ISO template until then.
week_template_of <- function(candidates) {
  for (candidate in candidates) if (is_week(candidate)) return(candidate[0])
  week_template("isoweek")
}

# The transformation between weeks and the numbers ggplot2 draws with. It
# holds its kind of week in an environment, so that a scale made before it
# sees data (the automatic one) labels weeks of the data's kind.
week_trans <- function(template, every, n.breaks, keep_labels_inside = TRUE) {
  state <- new.env(parent = emptyenv())
  state$template <- template
  # Breaks come back as weeks; other positions, such as the edges of the
  # plotted range, lie between weeks and stay numbers.
  as_weeks <- function(x) {
    x <- as.numeric(x)
    whole <- is.na(x) | (x == round(x) & abs(x) <= .Machine$integer.max)
    if (!all(whole)) return(x)
    new_weeks(as.integer(x), state$template)
  }
  trans <- new_scales_transform(
    "week",
    transform = function(x) {
      if (is_week(x)) {
        state$template <- x[0]
        return(as.numeric(unclass(x)))
      }
      as.numeric(x)
    },
    inverse = as_weeks,
    breaks = function(limits) {
      week_breaks(as.numeric(unclass(limits)), every, n.breaks, state$template,
                  keep_labels_inside)
    },
    domain = c(-.Machine$integer.max, .Machine$integer.max)
  )
  trans$template <- function() state$template
  trans
}

# scales 1.3.0 renamed trans_new() to new_transform(); the old name still
# works there but is superseded.
new_scales_transform <- function(name, transform, inverse, breaks, domain) {
  constructor <- if ("new_transform" %in% getNamespaceExports("scales")) "new_transform"
                 else "trans_new"
  getExportedValue("scales", constructor)(name, transform = transform, inverse = inverse,
                                          breaks = breaks, domain = domain)
}

# Whole-week breaks, `every` weeks apart, aligned on multiples of the
# spacing so that neighbouring plots share their breaks. A spacing of whole
# years (52, 104, ... weeks) puts the breaks on week 1 of every year, or of
# every other year and so on, since years of 53 weeks would make a fixed
# count of weeks drift through the year.
#
# On an axis a label is centred on its break and is at most about as wide
# as the gap to the next break (or the labels would overlap anyway), so
# breaks are kept half a spacing away from the ends of the axis: the last
# label then ends inside the panel instead of past the figure's edge or in
# the next facet's first label.
week_breaks <- function(limits, every, n.breaks, template, keep_labels_inside = FALSE) {
  limits <- limits[is.finite(limits)]
  if (length(limits) < 2L) return(new_weeks(integer(), template))
  edges <- range(limits)
  lo <- ceiling(edges[1])
  hi <- floor(edges[2])
  if (hi < lo || hi > .Machine$integer.max || lo < -.Machine$integer.max) {
    return(new_weeks(integer(), template))
  }
  if (is.null(every)) every <- week_spacing(diff(edges), n.breaks)
  at <- if (every %% 52 == 0) year_start_breaks(lo, hi, every %/% 52, template)
        else spaced_breaks(lo, hi, every)
  if (keep_labels_inside && length(at)) {
    margin <- every / 2 - 1e-9
    inside <- at >= edges[1] + margin & at <= edges[2] - margin
    # On an axis too short for any break so far from its ends, the break
    # nearest the middle still gets its label.
    at <- if (any(inside)) at[inside] else at[which.min(abs(at - mean(edges)))]
  }
  new_weeks(as.integer(at), template)
}

spaced_breaks <- function(lo, hi, every) {
  first <- ceiling(lo / every) * every
  if (first <= hi) seq(first, hi, by = every) else numeric()
}

# Week 1 of a week-year is the week that holds its 4 January (the year of a
# week is the year of its fourth day); week w starts on day 7w + f - 4.
year_start_breaks <- function(lo, hi, years_apart, template) {
  firstday <- week_firstday(template)
  span <- week_year(new_weeks(as.integer(c(lo, hi)), template))
  years <- seq(ceiling(span[1] / years_apart) * years_apart, span[2] + 1, by = years_apart)
  years <- years[years >= 1 & years <= 9999]
  if (!length(years)) return(numeric())
  jan4 <- as.numeric(as.Date(sprintf("%04d-01-04", years)))
  starts <- floor((jan4 - firstday + 4) / 7)
  starts[starts >= lo & starts <= hi]
}

week_spacing <- function(span, n.breaks) {
  steps <- c(1, 2, 4, 8, 13, 26, 52 * c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000))
  fits <- steps[span / steps <= max(1, n.breaks)]
  if (length(fits)) fits[[1]] else steps[[length(steps)]]
}
