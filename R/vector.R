#' Week vectors as vectors
#'
#' Week vectors keep their kind through subsetting, `rep()`, `unique()`,
#' `rev()`, `sort()`, `head()`, `tail()`, `split()` and data frames. Into a
#' week vector, and into `c()` after one, go weeks of the same kind, `NA`s
#' of any type, and week labels (read in the week vector's kind); weeks of
#' another kind and other classes are an error.
#'
#' `cut()` bins weeks into intervals of whole weeks and labels each by its
#' first week.
#'
#' @param x A week vector.
#' @param ... Indices, as for vectors; week vectors for `c()`.
#' @param value Weeks of the same kind, `NA`, or week labels.
#' @param breaks Either one number, the count of intervals of equal width in
#'   whole weeks, or the weeks (or labels) that start the intervals.
#' @param labels Labels of the intervals; by default the label of each
#'   interval's first week. `FALSE` gives integer codes.
#' @param incomparables,row.names,optional,nm As for the default methods.
#' @return A week vector, or for `cut()` a factor.
#' @examples
#' w <- as_isoweek(c("2021-W01", "2021-W02", "2021-W10"))
#' w[2] <- "2021-W03"
#' c(w, NA, "2021-W20")
#' cut(w, breaks = 2)
#' @section Methods for every kind:
#' The methods are registered for the three classes of week vectors,
#' `kivund_isoweek`, `kivund_epiweek` and `kivund_yearweek`; the usage shows
#' the ISO ones.
#'
#' @usage
#' \method{[}{kivund_isoweek}(x, ...)
#' \method{[[}{kivund_isoweek}(x, ...)
#' \method{[}{kivund_isoweek}(x, ...) <- value
#' \method{[[}{kivund_isoweek}(x, ...) <- value
#' \method{c}{kivund_isoweek}(...)
#' \method{rep}{kivund_isoweek}(x, ...)
#' \method{unique}{kivund_isoweek}(x, incomparables = FALSE, ...)
#' \method{as.list}{kivund_isoweek}(x, ...)
#' \method{as.data.frame}{kivund_isoweek}(x, row.names = NULL, optional = FALSE, ...,
#'   nm = deparse1(substitute(x)))
#' \method{length}{kivund_isoweek}(x) <- value
#' \method{cut}{kivund_isoweek}(x, breaks, labels = NULL, ...)
#' @evalRd week_rd_aliases("week-vectors")
#' @name week-vectors
NULL

#' @noRd
subset_week <- function(x, ...) new_weeks(NextMethod(), x)

#' @noRd
subset2_week <- function(x, ...) new_weeks(NextMethod(), x)

#' @noRd
subassign_week <- function(x, ..., value) {
  indices <- unclass(x)
  indices[...] <- as.vector(unclass(as_same_kind(value, x, arg = "value")))
  new_weeks(indices, x)
}

#' @noRd
subassign2_week <- function(x, ..., value) {
  indices <- unclass(x)
  indices[[...]] <- as.vector(unclass(as_same_kind(value, x, arg = "value")))
  new_weeks(indices, x)
}

#' @noRd
combine_week <- function(...) {
  parts <- list(...)
  first <- parts[[1L]]
  # Parts of the same kind go into unlist() as they are, which ignores
  # their class: the result is the only copy made.
  for (i in seq_along(parts)) {
    part <- parts[[i]]
    if (!is.null(part) && !same_kind(part, first)) parts[i] <- list(as_same_kind(part, first))
  }
  new_weeks(unlist(parts, use.names = TRUE), first)
}

#' @noRd
rep_week <- function(x, ...) new_weeks(NextMethod(), x)

#' @noRd
unique_week <- function(x, incomparables = FALSE, ...) {
  new_weeks(unique(unclass(x), incomparables = incomparables, ...), x)
}

#' @noRd
as_list_week <- function(x, ...) {
  # One week vector per element, classed by a primitive rather than by a
  # subsetting call each.
  lapply(unclass(x), `oldClass<-`, oldClass(x))
}

#' @noRd
as_data_frame_week <- function(x, row.names = NULL, optional = FALSE, ...,
                               nm = deparse1(substitute(x))) {
  force(nm)
  as.data.frame.vector(x, row.names = row.names, optional = optional, ..., nm = nm)
}

#' @noRd
length_assign_week <- function(x, value) {
  new_weeks(`length<-`(unclass(x), value), x)
}

#' @noRd
cut_week <- function(x, breaks, labels = NULL, ...) {
  indices <- as.vector(unclass(x))
  if (is.numeric(breaks) && !is.object(breaks) && length(breaks) == 1L) {
    if (is.na(breaks) || breaks < 1 || breaks != trunc(breaks)) {
      abort_argument(
        bullets("`breaks` must be a whole number of intervals, or the weeks that start them.",
                x = sprintf("It is %s.", describe_value(breaks))),
        "breaks"
      )
    }
    present <- indices[!is.na(indices)]
    # No weeks at all: every element falls in no interval.
    if (!length(present)) return(factor(rep(NA_character_, length(indices))))
    span <- range(present)
    starts <- unique(floor(seq(span[1], span[2] + 1, length.out = breaks + 1)))
  } else {
    starts <- as.vector(unclass(as_same_kind(breaks, x, verb = "cut", arg = "breaks")))
    starts <- sort(unique(starts[!is.na(starts)]))
    if (!length(starts)) {
      abort_argument("`breaks` must hold at least one week.", "breaks")
    }
    starts <- c(starts, max(c(starts, indices), na.rm = TRUE) + 1)
  }
  bins <- findInterval(indices, starts, left.open = FALSE)
  bins[bins == 0L | bins == length(starts)] <- NA_integer_
  if (identical(labels, FALSE)) return(bins)
  if (is.null(labels)) labels <- format(new_weeks(as.integer(starts[-length(starts)]), x))
  factor(bins, levels = seq_len(length(starts) - 1L), labels = labels)
}
