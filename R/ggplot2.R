#' Week scales for ggplot2
#'
#' Week vectors mapped to `x` or `y` get these scales on their own when
#' kivund is attached: an epi curve is `ggplot(counts, aes(week, n)) +
#' geom_col()`. Call them to set breaks, labels, limits or the axis title.
#' Breaks fall on whole weeks, spaced by `every` weeks; by default a spacing
#' of 1, 2, 4, 8, 13, 26 or a multiple of 52 weeks that gives about
#' `n.breaks` of them, and each is labelled `"YYYY-Www"`.
#'
#' @param name,minor_breaks,expand,position,... Passed to
#'   [ggplot2::scale_x_continuous()] (or its `y` twin).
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
#' @name week-scales
NULL

#' @rdname week-scales
#' @export
scale_x_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 6L,
                         breaks = ggplot2::waiver(), labels = format, limits = NULL,
                         minor_breaks = ggplot2::waiver(), expand = ggplot2::waiver(),
                         position = "bottom", kind = NULL, ...) {
  week_scale(ggplot2::scale_x_continuous, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, minor_breaks = minor_breaks,
             expand = expand, position = position, kind = kind, ...)
}

#' @rdname week-scales
#' @export
scale_y_week <- function(name = ggplot2::waiver(), every = NULL, n.breaks = 6L,
                         breaks = ggplot2::waiver(), labels = format, limits = NULL,
                         minor_breaks = ggplot2::waiver(), expand = ggplot2::waiver(),
                         position = "left", kind = NULL, ...) {
  week_scale(ggplot2::scale_y_continuous, name = name, every = every, n.breaks = n.breaks,
             breaks = breaks, labels = labels, limits = limits, minor_breaks = minor_breaks,
             expand = expand, position = position, kind = kind, ...)
}

week_scale <- function(scale_fun, name, every, n.breaks, breaks, labels, limits, minor_breaks,
                       expand, position, kind, ...) {
  if (!is.null(every)) check_whole_number(every, "every", "a whole number of weeks, or NULL")
  if (!is.null(every) && every < 1) abort_argument("`every` must be at least one week.", "every")
  if (!is.function(labels)) {
    abort_argument(sprintf("`labels` must be a function of weeks, not %s.", describe_class(labels)),
                   "labels")
  }
  template <- if (is.null(kind)) week_template_of(list(breaks, limits)) else kind[0]
  trans <- week_trans(template, every, n.breaks)
  # Labels given for breaks or limits are read once the scale has seen the
  # data and so knows its kind of week: ggplot2 calls these functions then.
  if (is.character(breaks)) breaks <- weeks_when_known(breaks, trans)
  if (is.character(limits)) limits <- weeks_when_known(limits, trans)
  if (is_week(limits)) limits <- as.numeric(unclass(limits))
  scale <- scale_fun(name = name, breaks = breaks, minor_breaks = minor_breaks,
                     labels = function(x) labels(x), limits = limits, expand = expand,
                     position = position, trans = trans, ...)
  scale
}

weeks_when_known <- function(labels, trans) {
  force(labels)
  function(...) as_same_kind(labels, trans$template())
}

# A scale that knows its kind of week only once it sees data: the first
# week vector among the arguments, or an ISO template until then.
week_template_of <- function(candidates) {
  for (candidate in candidates) if (is_week(candidate)) return(candidate[0])
  structure(integer(), class = "kivund_isoweek")
}

# The transformation between weeks and the numbers ggplot2 draws with. It
# holds its kind of week in an environment, so that a scale made before it
# sees data (the automatic one) labels weeks of the data's kind.
week_trans <- function(template, every, n.breaks) {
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
  trans <- scales::trans_new(
    "week",
    transform = function(x) {
      if (is_week(x)) {
        state$template <- x[0]
        return(as.numeric(unclass(x)))
      }
      as.numeric(x)
    },
    inverse = as_weeks,
    breaks = function(limits) week_breaks(as.numeric(unclass(limits)), every, n.breaks,
                                          state$template),
    domain = c(-.Machine$integer.max, .Machine$integer.max)
  )
  trans$template <- function() state$template
  trans
}

# Whole-week breaks, `every` weeks apart, aligned on multiples of the
# spacing so that neighbouring plots share their breaks. A spacing of whole
# years (52, 104, ... weeks) puts the breaks on week 1 of every year, or of
# every other year and so on, since years of 53 weeks would make a fixed
# count of weeks drift through the year.
week_breaks <- function(limits, every, n.breaks, template) {
  limits <- limits[is.finite(limits)]
  if (length(limits) < 2L) return(new_weeks(integer(), template))
  lo <- ceiling(min(limits))
  hi <- floor(max(limits))
  if (hi < lo || hi > .Machine$integer.max || lo < -.Machine$integer.max) {
    return(new_weeks(integer(), template))
  }
  if (is.null(every)) every <- week_spacing(hi - lo, n.breaks)
  if (every %% 52 == 0) return(year_start_breaks(lo, hi, every %/% 52, template))
  first <- ceiling(lo / every) * every
  at <- if (first <= hi) seq(first, hi, by = every) else numeric()
  new_weeks(as.integer(at), template)
}

year_start_breaks <- function(lo, hi, years_apart, template) {
  firstday <- week_firstday(template)
  span <- native_week_part(as.integer(c(lo, hi)), firstday, 0L)
  years <- seq(ceiling(span[1] / years_apart) * years_apart, span[2] + 1, by = years_apart)
  starts <- native_make_weeks(years, 1L, firstday, length(years))$value
  if (is.null(starts)) return(new_weeks(integer(), template))
  new_weeks(starts[!is.na(starts) & starts >= lo & starts <= hi], template)
}

week_spacing <- function(span, n.breaks) {
  steps <- c(1, 2, 4, 8, 13, 26, 52 * c(1, 2, 5, 10, 20, 50, 100, 200, 500, 1000))
  fits <- steps[span / steps <= max(1, n.breaks)]
  if (length(fits)) fits[[1]] else steps[[length(steps)]]
}

scale_type_week <- function(x) c("week", "continuous")
