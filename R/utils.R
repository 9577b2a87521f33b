# Small helpers used across the R layer.

# Results keep the names of the input they were made from.
keep_names <- function(result, x) {
  nm <- names(x)
  if (!is.null(nm)) names(result) <- nm
  result
}

# The same values without names.
unclass_names <- function(x) {
  names(x) <- NULL
  x
}

`%||%` <- function(x, y) if (is.null(x)) y else x
