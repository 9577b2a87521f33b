#' Week labels and printing
#'
#' `format()` and `as.character()` write each week as `"YYYY-Www"`: the
#' year that holds the week's fourth day and the week's number within that
#' year (see [as_isoweek()]). `NA` gives `NA`; names are kept. Reading a
#' label back with the constructor of the same kind gives the same week.
#'
#' `print()` shows the kind of week and the labels, formatting only the
#' weeks it shows (`getOption("max.print")`). `factor()`, `as.factor()` and
#' `table()` label each distinct week once, with levels in week order.
#'
#' @param x A week vector.
#' @param max The most weeks to show; `getOption("max.print")` by default.
#' @param ... Passed on to `print()` for the labels.
#' @return `format()` and `as.character()`: a character vector. `print()`:
#'   `x`, invisibly.
#' @examples
#' w <- as_epiweek(as.Date(c("2020-12-31", "2021-01-03")))
#' format(w)
#' as_epiweek(format(w))
#' table(factor(w, levels = seq(min(w), max(w))))
#' @section Methods for every kind:
#' The methods are registered for the three classes of week vectors,
#' `kivund_isoweek`, `kivund_epiweek` and `kivund_yearweek`; the usage shows
#' the ISO ones.
#'
#' @usage
#' \method{format}{kivund_isoweek}(x, format = NULL, ...)
#' \method{as.character}{kivund_isoweek}(x, format = NULL, ...)
#' \method{print}{kivund_isoweek}(x, max = NULL, ...)
#' @evalRd week_rd_aliases("week-labels")
#' @name week-labels
NULL

#' @noRd
format_week <- function(x, format = NULL, ...) {
  if (!is.null(format)) return(format_week_layout(x, format))
  labels <- native_format_labels(week_indices(x), week_firstday(x))
  keep_names(labels, x)
}

#' @noRd
as_character_week <- function(x, format = NULL, ...) format_week(x, format = format, ...)

#' @noRd
print_week <- function(x, max = NULL, ...) {
  cat(sprintf("<%s: %d>\n", week_kind(x), length(x)))
  if (length(x) == 0L) return(invisible(x))
  if (is.null(max)) max <- getOption("max.print", 9999L)
  if (max < length(x)) {
    print(format(x[seq_len(max)]), max = max + 1, quote = FALSE, ...)
    cat(" [ reached 'max' / getOption(\"max.print\") -- omitted", length(x) - max, "entries ]\n")
  } else {
    print(format(x), max = max, quote = FALSE, ...)
  }
  invisible(x)
}
