#' Sequences of weeks
#'
#' `seq()` steps from one week to another of the same kind by a whole
#' number of weeks; `to` may be given as a week label of the same kind.
#' `tidyr::full_seq()` fills the gaps of a week vector in steps of `period`
#' weeks.
#'
#' @param from,to Weeks of one kind (or week labels for `to`).
#' @param by A whole number of weeks, 1 by default.
#' @param length.out The length of the sequence, with `from` and either
#'   `to` or `by`.
#' @param along.with A vector whose length gives `length.out`.
#' @param ... Unused.
#' @return A week vector.
#' @examples
#' from <- as_epiweek("2020-W51")
#' seq(from, "2021-W02")
#' seq(from, by = 2, length.out = 3)
#' @section Methods for every kind:
#' The methods are registered for the three classes of week vectors,
#' `kivund_isoweek`, `kivund_epiweek` and `kivund_yearweek`; the usage shows
#' the ISO ones.
#'
#' @usage
#' \method{seq}{kivund_isoweek}(from, to, by, length.out = NULL, along.with = NULL, ...)
#' @evalRd week_rd_aliases("week-sequences")
#' @name week-sequences
NULL

#' @noRd
seq_week <- function(from, to, by, length.out = NULL, along.with = NULL, ...) {
  check_sequence_end(from, "from")
  if (!is.null(along.with)) length.out <- length(along.with)
  args <- list(from = as.vector(unclass(from)))
  if (!missing(to)) {
    to <- as_same_kind(to, from, verb = "make a sequence of", arg = "to")
    check_sequence_end(to, "to")
    args$to <- as.vector(unclass(to))
  }
  if (!missing(by)) {
    check_whole_number(by, "by", "a whole number of weeks")
    args$by <- as.integer(by)
  }
  if (!is.null(length.out)) args$length.out <- length.out
  if (is.null(args$to) && is.null(args$length.out)) {
    abort_argument("Can't make a sequence from `from` alone: give `to` or `length.out` too.",
                   "to")
  }
  if (is.null(args$by) && (is.null(args$to) || is.null(args$length.out))) args$by <- 1L
  indices <- do.call(seq.int, args)
  if (!is.integer(indices) && any(indices != trunc(indices))) {
    abort_argument("Can't make that sequence: it would need fractions of a week. Give `by` instead.",
                   "length.out")
  }
  new_weeks(as.integer(indices), from)
}

# One week, not NA: the commonest slip is seq(min(w), max(w)) on a column
# with NA, where min() gives NA.
check_sequence_end <- function(x, arg) {
  if (length(x) != 1L) {
    abort_argument(sprintf("`%s` must be one week, not %d weeks.", arg, length(x)), arg)
  }
  if (is.na(x)) {
    abort_argument(
      bullets(sprintf("`%s` must be a week, not NA.", arg),
              i = "If it comes from min() or max() of weeks with NA, use `na.rm = TRUE`."),
      arg
    )
  }
}

# tidyr::full_seq(): every week from the first to the last, `period` weeks
# apart.
full_seq_week <- function(x, period = 1, tol = 1e-06) {
  check_whole_number(period, "period", "a whole number of weeks")
  if (period < 1) abort_argument("`period` must be at least one week.", "period")
  indices <- as.vector(unclass(x))
  indices <- indices[!is.na(indices)]
  if (!length(indices)) return(x[0])
  span <- range(indices)
  if (any((indices - span[1]) %% period != 0)) {
    abort_argument(sprintf("`x` must hold weeks %s apart from its first week.",
                           if (period == 1) "a whole number of weeks"
                           else paste("a multiple of", period, "weeks")), "x")
  }
  new_weeks(seq.int(span[1], span[2], by = as.integer(period)), x)
}
