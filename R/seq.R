#' Sequences of weeks
#'
#' `seq()` steps from one week to another of the same kind by a whole
#' number of weeks; `to` may be given as a week label of the same kind.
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
#' @aliases seq.kivund_isoweek seq.kivund_epiweek seq.kivund_yearweek
#' @name week-sequences
NULL

#' @noRd
seq_week <- function(from, to, by, length.out = NULL, along.with = NULL, ...) {
  if (length(from) != 1L || is.na(from)) stop("`from` must be one week.", call. = FALSE)
  if (!is.null(along.with)) length.out <- length(along.with)
  args <- list(from = as.vector(unclass(from)))
  if (!missing(to)) {
    to <- as_same_kind(to, from, verb = "make a sequence of")
    if (length(to) != 1L || is.na(to)) stop("`to` must be one week.", call. = FALSE)
    args$to <- as.vector(unclass(to))
  }
  if (!missing(by)) {
    if (!is.numeric(by) || length(by) != 1L || is.na(by) || by != trunc(by) || is.object(by)) {
      stop("`by` must be a whole number of weeks.", call. = FALSE)
    }
    args$by <- as.integer(by)
  }
  if (!is.null(length.out)) args$length.out <- length.out
  if (is.null(args$to) && is.null(args$length.out)) {
    stop("give `to` or `length.out` with `from`.", call. = FALSE)
  }
  if (is.null(args$by) && (is.null(args$to) || is.null(args$length.out))) args$by <- 1L
  indices <- do.call(seq.int, args)
  if (!is.integer(indices) && any(indices != trunc(indices))) {
    stop("that sequence would need fractions of a week: give `by` instead.", call. = FALSE)
  }
  new_weeks(as.integer(indices), from)
}
