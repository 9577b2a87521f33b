# Small helpers used across the R layer.

# Results keep the names of the input they were made from.
keep_names <- function(result, x) {
  nm <- names(x)
  if (!is.null(nm)) names(result) <- nm
  result
}

`%||%` <- function(x, y) if (is.null(x)) y else x
