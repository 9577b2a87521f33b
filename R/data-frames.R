# Columns named by users and results rebuilt in the class of their input, for
# the functions that take a data frame.

column_name <- function(expr, arg, columns) {
  name <- if (is.character(expr) && length(expr) == 1L) expr
          else if (is.name(expr)) as.character(expr)
          else abort_argument(sprintf("`%s` must name a column, as a string or a bare name.", arg), arg)
  if (!name %in% columns) {
    abort_argument(sprintf("`%s` names a column that `data` does not have: \"%s\".", arg,
                           short_text(name)), arg)
  }
  name
}

# The result in the class `data` came in: a tibble, a grouped data frame
# (grouped again by its own groups), a data.table.
restore_frame <- function(out, data, by) {
  if (inherits(data, "grouped_df") && requireNamespace("dplyr", quietly = TRUE)) {
    groups <- setdiff(names(attr(data, "groups")), ".rows")
    return(dplyr::grouped_df(tibble_of(out), groups))
  }
  if (inherits(data, "tbl_df") && requireNamespace("tibble", quietly = TRUE)) return(tibble_of(out))
  if (inherits(data, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    return(data.table::as.data.table(out))
  }
  out
}

tibble_of <- function(out) getExportedValue("tibble", "as_tibble")(out)
