#' Arithmetic and comparison of weeks
#'
#' Weeks move by whole numbers of weeks: `w + 1`, `2L + w` and `w - 1` give
#' weeks of the same kind. The difference of two weeks of one kind, and
#' `diff()`, count weeks as plain integers. Every other operation (a week
#' plus a week, `*`, `/`, `^`, `%%`, unary minus, a fraction of a week,
#' weeks of two kinds) is an error, so no week vector is ever fractional.
#'
#' Weeks of one kind compare as time runs; comparing two kinds is an error,
#' as combining them is. Text is read as week labels (or dates) of the
#' other operand's kind, so `week >= "2021-W02"` means what it says. A
#' `Date` must first become a week with [as_isoweek()] or its siblings (on
#' R 4.2 base R's own `Date` method takes over such a comparison, with a
#' warning; from R 4.3 on the error is raised).
#'
#' The Math functions are errors, except `round()`, `trunc()`, `floor()`,
#' `ceiling()` and `signif()`, which return whole weeks unchanged.
#'
#' @param e1,e2 Week vectors, whole numbers or week labels.
#' @param x A week vector.
#' @param lag,differences As for the default `diff()` method.
#' @param ... Unused.
#' @return Weeks, integer counts of weeks, or logical vectors.
#' @examples
#' w <- as_isoweek(c("2020-W52", "2021-W02"))
#' w + 1
#' w[2] - w[1]
#' w >= "2021-W01"
#' try(w * 2)
#' @section Methods for every kind:
#' The methods are registered for the three classes of week vectors,
#' `kivund_isoweek`, `kivund_epiweek` and `kivund_yearweek`; the usage shows
#' the ISO ones.
#'
#' @usage
#' \method{Ops}{kivund_isoweek}(e1, e2)
#' \method{Math}{kivund_isoweek}(x, ...)
#' \method{diff}{kivund_isoweek}(x, lag = 1L, differences = 1L, ...)
#' @aliases Ops.kivund_isoweek Ops.kivund_epiweek Ops.kivund_yearweek Math.kivund_isoweek Math.kivund_epiweek Math.kivund_yearweek diff.kivund_isoweek diff.kivund_epiweek diff.kivund_yearweek
#' @name week-arithmetic
NULL

#' @noRd
ops_week <- function(e1, e2) {
  if (nargs() == 1L) {
    if (.Generic == "+") return(e1)
    stop(sprintf("unary `%s` is not defined for %s.", .Generic, week_kind(e1)), call. = FALSE)
  }
  switch(.Generic,
         "+" = add_weeks(e1, e2),
         "-" = subtract_weeks(e1, e2),
         "==" = , "!=" = , "<" = , ">" = , "<=" = , ">=" = {
           # Both operands as weeks of one kind; the default method then
           # compares the indices and drops the class.
           if (is_week(e1)) e2 <- as_comparable(e2, e1) else e1 <- as_comparable(e1, e2)
           NextMethod(.Generic)
         },
         stop_week_op(e1, e2, .Generic))
}

stop_week_op <- function(e1, e2, op) {
  week <- if (is_week(e1)) e1 else e2
  stop(sprintf(paste("`%s` is not defined for %s: weeks can be shifted (+, -) by whole",
                     "numbers of weeks, subtracted and compared."),
               op, week_kind(week)), call. = FALSE)
}

add_weeks <- function(e1, e2) {
  if (is_week(e1) && is_week(e2)) stop("can't add two weeks: add a whole number of weeks.",
                                       call. = FALSE)
  if (is_week(e1)) shift_by(e1, e2) else shift_by(e2, e1)
}

subtract_weeks <- function(e1, e2) {
  if (!is_week(e1)) {
    stop(sprintf("can't subtract %s from a number.", week_kind(e2)), call. = FALSE)
  }
  if (is_week(e2)) {
    if (!same_kind(e1, e2)) stop_mixed_kinds(e1, e2, "subtract")
    check_lengths(e1, e2)
    count <- unclass(e1) - unclass(e2)
    attributes(count) <- NULL
    return(keep_names(count, if (length(e1) >= length(e2)) e1 else e2))
  }
  shift_by(e1, if (is.numeric(e2) && !is.object(e2)) -e2 else e2)
}

# Weeks moved by a whole number of weeks, integer or double. The native
# routine reads the bare numbers, so neither operand is copied first.
shift_by <- function(weeks, by) {
  if (!(is.numeric(by) || is_missing_values(by)) || is.object(by)) {
    stop(sprintf("can't shift %s by %s: use a whole number of weeks.",
                 week_kind(weeks), describe_class(by)), call. = FALSE)
  }
  check_lengths(weeks, by)
  if (is.logical(by)) by <- as.integer(by)
  if (length(by) > 1L && length(weeks) == 1L) weeks <- weeks[rep_len(1L, length(by))]
  if (length(weeks) == 0L || length(by) == 0L) return(weeks[0])
  shifted <- shift_indices(week_indices(weeks), by)
  keep_names(new_weeks(shifted, weeks), weeks)
}

check_lengths <- function(e1, e2) {
  n1 <- length(e1)
  n2 <- length(e2)
  if (n1 != n2 && n1 != 1L && n2 != 1L) {
    stop(sprintf("can't recycle vectors of lengths %d and %d: one must have length 1.", n1, n2),
         call. = FALSE)
  }
}

as_comparable <- function(value, week) {
  if (inherits(value, c("Date", "POSIXt"))) {
    stop(sprintf(paste("can't compare %s with %s: make weeks of the dates first, with",
                       "as_isoweek(), as_epiweek() or as_yearweek()."),
                 week_kind(week), describe_class(value)), call. = FALSE)
  }
  if (!is_week(value) && !is.character(value) && !is_missing_values(value)) {
    stop(sprintf(paste("can't compare %s with %s: compare with weeks of the same kind",
                       "or with week labels such as \"2021-W02\"."),
                 week_kind(week), describe_class(value)), call. = FALSE)
  }
  as_same_kind(value, week, verb = "compare")
}

#' @noRd
math_week <- function(x, ...) {
  if (.Generic %in% c("round", "signif", "trunc", "floor", "ceiling")) return(x)
  stop(sprintf("`%s()` is not defined for %s.", .Generic, week_kind(x)), call. = FALSE)
}

#' @noRd
diff_week <- function(x, lag = 1L, differences = 1L, ...) {
  counts <- diff(as.vector(unclass(week_indices(x))), lag = lag, differences = differences)
  counts
}

# For R >= 4.3: a week meeting a Date, a difftime or another classed vector
# in an operator is handled by the week method, so that it can refuse it
# clearly instead of leaving the other class's method to misread the indices.
choose_ops_method_week <- function(x, y, mx, my, cl, reverse) TRUE
