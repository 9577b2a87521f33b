#' Arithmetic and comparison of weeks
#'
#' Weeks move by whole numbers of weeks: `w + 1`, `2L + w` and `w - 1` give
#' weeks of the same kind. The difference of two weeks of one kind, and
#' `diff()`, count weeks as plain integers. Every other operation (a week
#' plus a week, `*`, `/`, `^`, `%%`, unary minus, a fraction of a week,
#' weeks of two kinds) is an error, so no week vector is ever fractional.
#'
#' Weeks of one kind compare as time runs; comparing two kinds is an error
#' of class `kivund_error_mixed_kinds`, as combining them is. Text is read
#' as week labels (or dates) of the other operand's kind, so
#' `week >= "2021-W02"` means what it says, and `"2021-W05" - week` counts
#' the weeks between them.
#'
#' @section Weeks and Dates:
#' A `Date` must first become a week: write `week >= as_isoweek(date)` (or
#' `as_epiweek()`, `as_yearweek()`, whichever kind the weeks are), or compare
#' dates with dates, `week_start(week) >= date`. From R 4.3 on, `week ==
#' date` is an error that says so. **Before R 4.3, base R decides such a
#' comparison before any kivund method runs**: it warns "Incompatible
#' methods" and compares the week's index with the date's day count, which
#' gives a wrong answer (`w == as.Date("2020-12-28")` is `FALSE` for the week
#' that starts that day, and `dplyr::filter(week >= date)` keeps the wrong
#' rows). Treat that warning as an error, and convert first.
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
#' @evalRd week_rd_aliases("week-arithmetic")
#' @name week-arithmetic
NULL

#' @noRd
ops_week <- function(e1, e2) {
  if (nargs() == 1L) {
    if (.Generic == "+") return(e1)
    abort_operation(.Generic, e1, sprintf("Unary `%s` is not defined for %s.", .Generic,
                                          week_kind(e1)))
  }
  switch(.Generic,
         "+" = add_weeks(e1, e2),
         "-" = subtract_weeks(e1, e2),
         "==" = , "!=" = , "<" = , ">" = , "<=" = , ">=" = {
           # Both operands as weeks of one kind; the default method then
           # compares the indices and drops the class.
           if (is_week(e1)) e2 <- as_comparable(e2, e1, "e2") else e1 <- as_comparable(e1, e2, "e1")
           NextMethod(.Generic)
         },
         abort_operation(.Generic, if (is_week(e1)) e1 else e2))
}

abort_operation <- function(op, week, header = NULL) {
  if (is.null(header)) header <- sprintf("Can't use `%s` on %s.", op, week_kind(week))
  abort_kivund(
    bullets(header, i = paste("Weeks can be shifted (+, -) by whole numbers of weeks,",
                              "subtracted from each other and compared.")),
    "kivund_error_operation", op = op
  )
}

add_weeks <- function(e1, e2) {
  if (is_week(e1) && is_week(e2)) {
    abort_operation("+", e1, "Can't add two weeks.")
  }
  if (is_week(e1)) shift_by(e1, e2) else shift_by(e2, e1)
}

# week - week and text - week count the weeks between; week - number shifts.
subtract_weeks <- function(e1, e2) {
  if (!is_week(e1)) {
    if (!(is.character(e1) && !is.object(e1))) {
      abort_operation("-", e2, sprintf("Can't subtract %s from %s.", week_kind(e2),
                                       describe_class(e1)))
    }
    e1 <- as_same_kind(e1, e2, verb = "subtract", arg = "e1")
  }
  if (is_week(e2) || (is.character(e2) && !is.object(e2))) {
    e2 <- as_same_kind(e2, e1, verb = "subtract", arg = "e2")
    check_operand_lengths(e1, e2)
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
    abort_operation("+", weeks, sprintf("Can't shift %s by %s.", week_kind(weeks),
                                        describe_class(by)))
  }
  check_operand_lengths(weeks, by)
  if (is.logical(by)) by <- as.integer(by)
  if (length(by) > 1L && length(weeks) == 1L) weeks <- weeks[rep_len(1L, length(by))]
  if (length(weeks) == 0L || length(by) == 0L) return(weeks[0])
  shifted <- shift_indices(week_indices(weeks), by)
  keep_names(new_weeks(shifted, weeks), weeks)
}

# Operators recycle a single value only, as vctrs does.
check_operand_lengths <- function(e1, e2) {
  n1 <- length(e1)
  n2 <- length(e2)
  if (n1 != n2 && n1 != 1L && n2 != 1L) {
    abort_kivund(
      bullets(sprintf("Can't recycle vectors of lengths %d and %d.", n1, n2),
              i = "One of them must have length 1."),
      "kivund_error_recycle", lengths = c(n1, n2)
    )
  }
}

as_comparable <- function(value, week, arg) {
  if (is_week(value) || (is.character(value) && !is.object(value)) || is_missing_values(value)) {
    return(as_same_kind(value, week, verb = "compare", arg = arg))
  }
  abort_mixed_kinds(week, value, "compare")
}

#' @noRd
math_week <- function(x, ...) {
  if (.Generic %in% c("round", "signif", "trunc", "floor", "ceiling")) return(x)
  abort_operation(.Generic, x, sprintf("Can't use `%s()` on %s.", .Generic, week_kind(x)))
}

#' @noRd
diff_week <- function(x, lag = 1L, differences = 1L, ...) {
  diff(as.vector(unclass(week_indices(x))), lag = lag, differences = differences)
}

# For R >= 4.3: a week meeting a Date, a difftime or another classed vector
# in an operator is handled by the week method, so that it can refuse it
# clearly instead of leaving the other class's method to misread the indices.
choose_ops_method_week <- function(x, y, mx, my, cl, reverse) TRUE
