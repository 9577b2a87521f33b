#' Summaries of weeks
#'
#' `min()`, `max()` and `range()` keep the kind of week and honour `na.rm`
#' (and `range()` its `finite`, which for weeks, never infinite, drops the
#' `NA`s as `na.rm` does); on no weeks at all they warn and give `NA`, as
#' they do for Dates.
#' `median()` and `quantile()` (types 1 and 3, which pick observed values)
#' give weeks; the median of an even number of weeks is the lower of the
#' two middle ones, as `quantile(type = 1)` has it. `summary()` shows the
#' weeks of the five-number summary and the number of `NA`s, in data
#' frames too. `sum()`, `prod()`, `mean()` and the logical summaries are
#' errors: weeks are points in time, not amounts.
#'
#' @param x,object A week vector.
#' @param ... Further week vectors for `min()`, `max()` and `range()`;
#'   unused elsewhere.
#' @param na.rm Drop `NA`s first?
#' @param probs Probabilities, as for the default `quantile()` method.
#' @param type 1 (the default) or 3; other types average neighbouring weeks.
#' @param names Name the result by its probabilities?
#' @param digits Unused; for the `summary()` generic.
#' @return Week vectors; `summary()` an object that prints as a table of
#'   labels.
#' @examples
#' w <- as_isoweek(c("2021-W05", "2021-W01", NA, "2021-W09"))
#' range(w, na.rm = TRUE)
#' median(w, na.rm = TRUE)
#' summary(w)
#' summary(data.frame(week = w))
#' @section Methods for every kind:
#' The methods are registered for the three classes of week vectors,
#' `kivund_isoweek`, `kivund_epiweek` and `kivund_yearweek`; the usage shows
#' the ISO ones.
#'
#' @usage
#' \method{Summary}{kivund_isoweek}(..., na.rm = FALSE)
#' \method{mean}{kivund_isoweek}(x, ...)
#' \method{median}{kivund_isoweek}(x, na.rm = FALSE, ...)
#' \method{quantile}{kivund_isoweek}(x, probs = seq(0, 1, 0.25), na.rm = FALSE,
#'   names = TRUE, type = 1L, ...)
#' \method{summary}{kivund_isoweek}(object, digits, ...)
#' @evalRd week_rd_aliases("week-summaries")
#' @name week-summaries
NULL

#' @noRd
summary_group_week <- function(..., na.rm = FALSE) {
  if (!.Generic %in% c("min", "max", "range")) {
    abort_operation(.Generic, ..1, sprintf("Can't take `%s()` of weeks: they are points in time, not amounts.",
                                           .Generic))
  }
  template <- ..1
  weeks <- list(...)
  # range() takes `finite`, as base R's does: weeks are never infinite, so
  # it drops the NAs.
  if (.Generic == "range" && "finite" %in% names(weeks)) {
    finite <- weeks[names(weeks) == "finite"]
    if (length(finite) > 1L) abort_argument("`finite` must be given once.", "finite")
    na.rm <- isTRUE(na.rm) || check_flag(finite[[1L]], "finite")
    weeks <- weeks[names(weeks) != "finite"]
  }
  na.rm <- isTRUE(na.rm)
  indices <- if (length(weeks) == 1L) {
    week_indices(template)
  } else {
    unlist(lapply(weeks, function(a) as.vector(unclass(as_same_kind(a, template)))))
  }
  extremes <- native_week_extremes(indices, na.rm)
  if (is.na(extremes[[1L]]) && (na.rm || !anyNA(indices))) {
    # No weeks at all: warn as R does for Dates, but keep the week vector
    # whole, with NA in place of the infinity.
    warning(sprintf("no non-missing arguments to %s; returning NA", .Generic), call. = FALSE)
  }
  value <- switch(.Generic, min = extremes[1L], max = extremes[2L], range = extremes)
  new_weeks(value, template)
}

#' @noRd
mean_week <- function(x, ...) {
  abort_operation("mean", x, "Can't take `mean()` of weeks.")
}

#' @noRd
median_week <- function(x, na.rm = FALSE, ...) {
  if (anyNA(x)) {
    if (!na.rm) return(new_weeks(NA_integer_, x))
    x <- x[!is.na(x)]
  }
  if (length(x) == 0L) return(new_weeks(NA_integer_, x))
  indices <- sort(as.vector(unclass(x)))
  new_weeks(indices[[ceiling(length(indices) / 2)]], x)
}

#' @noRd
quantile_week <- function(x, probs = seq(0, 1, 0.25), na.rm = FALSE, names = TRUE, type = 1L,
                          ...) {
  if (!(is_whole_number(type) && type %in% c(1L, 3L))) {
    abort_argument(bullets("`type` must be 1 or 3 for weeks.",
                           i = "The other types average neighbouring weeks."), "type")
  }
  indices <- as.vector(unclass(x))
  value <- stats::quantile(indices, probs = probs, na.rm = na.rm, names = names, type = type)
  nm <- names(value)
  value <- as.integer(value)
  names(value) <- nm
  new_weeks(value, x)
}

#' @noRd
summary_week <- function(object, digits, ...) {
  indices <- as.vector(unclass(object))
  present <- indices[!is.na(indices)]
  stats <- if (length(present)) {
    stats::quantile(present, c(0, 0.25, 0.5, 0.75, 1), type = 1L, names = FALSE)
  } else {
    rep(NA_integer_, 5L)
  }
  labels <- format(new_weeks(as.integer(stats), object))
  names(labels) <- c("Min.", "1st Qu.", "Median", "3rd Qu.", "Max.")
  n_missing <- length(indices) - length(present)
  if (n_missing > 0L) labels <- c(labels, "NA's" = as.character(n_missing))
  structure(labels, class = c("kivund_week_summary", "table"))
}

#' @export
format.kivund_week_summary <- function(x, ...) {
  out <- as.vector(unclass(x))
  names(out) <- names(x)
  out
}

#' @export
print.kivund_week_summary <- function(x, ...) {
  print.table(format(x), ...)
  invisible(x)
}
