#' Weeks in matches, joins and set operations
#'
#' `match()`, `%in%`, `is.element()`, `factor(levels =)`, `merge()` and
#' dplyr's joins find a week among weeks of the same kind, and among week
#' labels (`match("2021-W03", w)`, `w %in% c("2021-W01", "2021-W02")`), read
#' in the week's kind. Weeks of two kinds never match: they are an error of
#' class `kivund_error_mixed_kinds`, as they are for `==`. So are Dates and
#' numbers met by weeks, where R shows kivund both sides.
#'
#' `union()`, `intersect()` and `setdiff()` of weeks give weeks of that
#' kind, with a second argument of weeks of the same kind, week labels or
#' `NA`; weeks of two kinds are an error. That holds for base R's functions
#' and for the versions of the generics package that dplyr attaches. With
#' text first, base R's functions give text: `union("2021-W01", w)` is
#' `union("2021-W01", format(w))`.
#'
#' @section How R reaches the methods:
#' R's `match()` turns each operand into keys by `mtfrm()` separately, so a
#' week vector's method sees one operand only. It answers in one of two
#' ways, which agree wherever both apply:
#'
#' * Called by base R's `match()`, `%in%`, `is.element()`, `factor()`,
#'   `merge()`, `intersect()` or `setdiff()`, whose operands it can see, it
#'   checks the other operand and gives week indices (or labels, against
#'   text).
#' * Called from anywhere else, such as a function of the user's or of a
#'   package into which R's byte-code compiler has written `match()` inline,
#'   it gives the labels, with an attribute that ties them to the call, and
#'   refuses a week vector of another kind keyed by the same call. Telling
#'   that call from an earlier one in the same frame may take a garbage
#'   collection, but only where weeks of two kinds are keyed one after the
#'   other. Such code compares weeks with Dates or numbers as their labels:
#'   nothing matches, without an error.
#'
#' Base R's `is.element()`, `union()`, `intersect()` and `setdiff()` call
#' `as.vector()` on their operands before anything else, which for any
#' other class drops it. kivund's `as.vector()` method gives the plain week
#' indices as before, except to those four functions: to them it gives the
#' checked week vector itself, or its labels when the other operand is
#' text, so that they keep the kind or fail. `as.vector(w, "character")`
#' gives the labels, as for factors.
#'
#' Code that strips the class itself, with `unclass()`, `as.integer()` or
#' `vctrs::vec_data()`, gets the bare week indices, which mean nothing
#' without their kind: no method is called, and no check can be made.
#'
#' @param x A week vector.
#' @param mode As for [as.vector()].
#' @return `mtfrm()`: keys for [match()]; `as.vector()`: a vector.
#' @examples
#' w <- as_isoweek(c("2021-W01", "2021-W02", "2021-W03"))
#' match("2021-W02", w)
#' w %in% as_isoweek("2021-W03")
#' union(w, "2021-W05")
#' intersect(w, w[2:3])
#' try(w %in% as_epiweek("2021-W01"))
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

# The base functions that call match() (inlined by the byte-code compiler
# or not) on operands the user gave, with the names of those operands in
# their frames. is.element() names its arguments differently across R
# versions, so they are read from its formals.
match_operands <- list(
  match = c("x", "table"), "%in%" = c("x", "table"),
  is.element = names(formals(base::is.element))[1:2],
  factor = c("x", "levels"), merge.data.frame = c("bx", "by"),
  intersect = c("u", "v"), setdiff = c("u", "v")
)

# The base functions that call as.vector() on their operands first, and
# the names of those operands.
vector_operands <- list(
  is.element = names(formals(base::is.element))[1:2],
  union = c("x", "y"), intersect = c("x", "y"), setdiff = c("x", "y")
)

# Which of the base functions in `table` runs in frame `frame` (a frame
# number), or NULL.
base_caller <- function(frame, table) {
  if (frame <= 0L) return(NULL)
  caller <- sys.function(frame)
  for (fun in names(table)) {
    if (identical(caller, get(fun, envir = baseenv()))) return(fun)
  }
  NULL
}

#' @noRd
mtfrm_week <- function(x) {
  parent <- sys.parent()
  caller <- base_caller(parent, match_operands)
  if (!is.null(caller)) {
    operands <- mget(match_operands[[caller]], envir = parent.frame())
    return(match_form(x, operands, sys.call(parent)))
  }
  unpaired_match_keys(x, parent.frame(), sys.nframe(), sys.call(parent))
}

# Keys for match() from weeks and the operands of the call: week indices
# against weeks of the same kind, labels against text; weeks of another
# kind, Dates and numbers are refused.
match_form <- function(x, operands, call) {
  text <- FALSE
  for (other in operands) {
    if (identical(other, x)) next
    if ((is.character(other) && !is.object(other)) || is.factor(other)) {
      text <- TRUE
    } else if (!is.null(other) && !is_missing_values(other)) {
      as_same_kind(other, x, verb = "match", call = call)
    }
  }
  if (text) format_week(x) else as.vector(unclass(x))
}

# Where the operands can't be seen, the keys are the labels: they match
# weeks of the same kind and text. Weeks of two kinds must not match by
# label, and match() keys its two operands one after the other, with
# nothing between, from the same frame. So each set of keys carries a token
# that lives as long as the keys, and the record of the last keys made
# (their frame, its depth, their kind) lives as long as the token. Keys of
# another kind made from the same frame and depth whose token is still
# alive belong to this same match(), which holds them, or to an earlier
# call that has finished and left them to the garbage collector: a full
# collection tells the two apart. It runs only when two kinds meet so.
match_keys <- new.env(parent = emptyenv())

unpaired_match_keys <- function(x, frame, depth, call) {
  last <- native_weak_reference_value(match_keys$last)
  if (!is.null(last) && identical(last$frame, frame) && last$depth == depth &&
      !same_kind(last$template, x)) {
    # A minor collection nearly always frees keys of a finished call; the
    # full one only when they outlive it.
    invisible(gc(verbose = FALSE, full = FALSE))
    if (!is.null(native_weak_reference_value(match_keys$last))) {
      invisible(gc(verbose = FALSE, full = TRUE))
    }
    if (!is.null(native_weak_reference_value(match_keys$last))) {
      abort_mixed_kinds(last$template, x, "match", call)
    }
  }
  keys <- format_week(x)
  names(keys) <- NULL
  token <- new.env(parent = emptyenv())
  attr(keys, "kivund_match_token") <- token
  match_keys$last <- native_weak_reference(
    token, list(frame = frame, depth = depth, template = x[0L])
  )
  keys
}

#' @noRd
as_vector_week <- function(x, mode = "any") {
  if (identical(mode, "character")) return(format_week(x))
  # The method runs under as.vector()'s own frame; its caller is one up.
  generic <- sys.parent()
  caller_frame <- if (generic > 0L) sys.parents()[[generic]] else 0L
  caller <- base_caller(caller_frame, vector_operands)
  if (!is.null(caller)) {
    operands <- mget(vector_operands[[caller]], envir = sys.frame(caller_frame))
    arg <- sys.call(generic)[[2L]]
    position <- if (is.name(arg)) match(as.character(arg), vector_operands[[caller]]) else NA
    if (!is.na(position)) {
      return(set_operand(x, operands, position, caller, sys.call(caller_frame)))
    }
  }
  as.vector(unclass(x), mode)
}

# A week vector as an operand of a base set function, after checking the
# other operand: weeks of the same kind, text or NA. is.element() gets
# keys for its match(); union(), intersect() and setdiff() the weeks
# themselves, so that their c(), unique() and match() keep the kind, or
# labels where text comes first, so that they give text.
set_operand <- function(x, operands, position, caller, call) {
  other <- operands[[3L - position]]
  verb <- if (caller == "union") "combine" else "match"
  is_text <- (is.character(other) && !is.object(other)) || is.factor(other)
  if (!is_text && !is.null(other) && !is_missing_values(other)) {
    as_same_kind(other, x, verb = verb, call = call)
  }
  if (caller == "is.element") {
    return(if (is_text) format_week(x) else as.vector(unclass(x)))
  }
  if (position == 1L || is_week(other)) x else format_week(x)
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
