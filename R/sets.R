#' Weeks in matches, joins and set operations
#'
#' Weeks find weeks of the same kind and their own labels wherever they are
#' matched: `match("2021-W03", w)`, `w %in% c("2021-W01", "2021-W02")`,
#' `is.element()`, `factor(x, levels = <weeks or labels>)`, `merge()`,
#' `union(w, "2021-W05")` and dplyr's joins. Where kivund sees both sides,
#' weeks of two kinds are an error of class `kivund_error_mixed_kinds`;
#' where base R matches each side alone, they are compared by their labels.
#'
#' @section Where two kinds of week are refused:
#' kivund's own code runs with both operands in view, and refuses weeks of
#' another kind (and Dates and numbers), in `==` and the other comparisons,
#' `c()`, `[<-`, `seq()`, `cut()`, `vctrs::vec_match()` and `vec_in()`,
#' dplyr's joins, `bind_rows()`, `merge()` of data frames on several key
#' columns (which combines the keys with `rbind()`), and `union()`,
#' `intersect()` and `setdiff()` of the generics package, which dplyr
#' attaches: with a week vector first, these give weeks of its kind and take
#' a second argument of weeks of the same kind, week labels or `NA`.
#'
#' @section Where two kinds of week are compared by their labels:
#' Base R's `match()` turns each operand into keys by the generic `mtfrm()`,
#' one operand at a time, so no method of kivund sees both. The keys of a
#' week vector are its labels, `"2021-W01"`: that is what lets text find
#' weeks and weeks find text. The labels of two kinds are alike, so in these
#' functions an ISO week and an epi week with the same label match, though
#' they are different weeks (ISO 2021-W01 starts on Monday 4 January 2021,
#' epi 2021-W01 on Sunday 3 January):
#'
#' * `match()`, `%in%`, `is.element()`: `is.element(iso, epi)` is `TRUE`
#'   where the labels agree;
#' * `factor(iso, levels = epi)` and `factor(iso, exclude = epi)`, which
#'   keep or drop each ISO week whose label an epi week has;
#' * `merge()` of data frames on one key column of weeks;
#' * base R's `union()`, `intersect()`, `setdiff()` and `setequal()` where
#'   they call `as.vector()` on both operands, which for a week vector gives
#'   its labels, as for a factor: on R before 4.5 always, so their result is
#'   text; on R 4.5 and later whenever the operands are not two week vectors
#'   of one kind (two of one kind stay weeks of that kind).
#'
#' Dates and numbers have no week labels among their keys: matched against
#' weeks in these functions, they find nothing, without an error.
#'
#' To match weeks of two kinds, convert one kind to the other first, with
#' [as_isoweek()], [as_epiweek()] or [as_yearweek()], or match with dplyr or
#' vctrs, which refuse the mix.
#'
#' Code that strips the class itself, with `unclass()`, `as.integer()` or
#' `vctrs::vec_data()`, gets the bare week indices, which mean nothing
#' without their kind.
#'
#' @param x A week vector.
#' @param mode As for [as.vector()]: `"any"` and `"character"` give the
#'   labels, `"list"` a list of weeks, other modes the week indices.
#' @return `mtfrm()`: the labels, a character vector without attributes;
#'   `as.vector()`: a vector.
#' @examples
#' w <- as_isoweek(c("2021-W01", "2021-W02", "2021-W03"))
#' match("2021-W02", w)
#' w %in% as_isoweek("2021-W03")
#' union(w, "2021-W05")
#' factor(w, levels = c("2021-W03", "2021-W02"))
#' # Two kinds: base R compares their labels...
#' epi <- as_epiweek(c("2021-W01", "2021-W02"))
#' is.element(w, epi)
#' # ...kivund's own methods refuse them.
#' try(w[1:2] == epi)
#' # By label, a year-week starting on Wednesday 13 January 2021 finds ISO
#' # week 2021-W03; converted first, it finds the ISO week that holds that day.
#' wed <- as_yearweek(as.Date("2021-01-13"), "wed")
#' is.element(w, wed)
#' is.element(w, as_isoweek(wed))
#' @section Methods for every kind:
#' The methods are registered for the three classes of week vectors,
#' `kivund_isoweek`, `kivund_epiweek` and `kivund_yearweek`; the usage shows
#' the ISO ones. Methods for the generics package's `union(x, y, ...)`,
#' `intersect()` and `setdiff()` are registered when it is loaded.
#'
#' @usage
#' \method{mtfrm}{kivund_isoweek}(x)
#' \method{as.vector}{kivund_isoweek}(x, mode = "any")
#' @evalRd week_rd_aliases("week-sets")
#' @name week-sets
NULL

# Keys for match(): the labels, which text is matched against as it is. R
# calls mtfrm() for each operand alone, so these keys are all a method can
# give; kinds are checked where kivund's own code sees both operands.
#' @noRd
mtfrm_week <- function(x) native_format_labels(week_indices(x), week_firstday(x))

# As for factors, the labels; the indices only when a numeric mode is asked
# for, as as.integer() gives them.
#' @noRd
as_vector_week <- function(x, mode = "any") {
  if (identical(mode, "any") || identical(mode, "character")) {
    return(native_format_labels(week_indices(x), week_firstday(x)))
  }
  if (identical(mode, "list")) return(as.list(x))
  as.vector(unclass(x), mode)
}

#' @noRd
union_week <- function(x, y, ...) {
  unique(c(x, set_argument(y, x, "combine")))
}

#' @noRd
intersect_week <- function(x, y, ...) {
  u <- unique(x)
  u[unclass(u) %in% unclass(set_argument(y, x, "match"))]
}

#' @noRd
setdiff_week <- function(x, y, ...) {
  u <- unique(x)
  u[!unclass(u) %in% unclass(set_argument(y, x, "match"))]
}

# The second argument of a set operation as weeks of the kind of `x`.
set_argument <- function(y, x, verb) {
  if (is.null(y)) return(x[0L])
  # A factor's levels are text, as base R's set operations read them.
  if (is.factor(y)) y <- as.character(y)
  as_same_kind(y, x, verb = verb, arg = "y")
}
