# vctrs methods, so that dplyr, tidyr and tibble keep weeks as weeks:
# weeks of one kind combine with each other, with unspecified NA and with
# week labels (read in the week's kind); two kinds of week are an error that
# says what to do. vctrs dispatches these on the first class only, so they
# are registered for every pair of first classes (registration.R).
#
# vctrs passes the frame of the user's call (bind_rows(), mutate()...) as
# `call`; the errors are vctrs' own incompatible-type conditions, classed
# as kivund's too, and shown against that call.

ptype2_week <- function(x, y, ..., x_arg = "", y_arg = "", call = NULL) {
  if (is.character(y)) return(x[0])
  if (is.character(x)) return(y[0])
  if (!same_kind(x, y)) {
    vctrs::stop_incompatible_type(x, y, x_arg = x_arg, y_arg = y_arg,
                                  details = kind_conversion_hint(y, x),
                                  class = c("kivund_error_mixed_kinds", "kivund_error"),
                                  call = call %||% user_call())
  }
  x[0]
}

cast_week <- function(x, to, ..., x_arg = "", to_arg = "", call = NULL) {
  if (is.character(to)) return(format_week(x))
  if (is.character(x)) return(as_same_kind(x, to, arg = if (nzchar(x_arg)) x_arg else "x"))
  if (!same_kind(x, to)) {
    vctrs::stop_incompatible_cast(x, to, x_arg = x_arg, to_arg = to_arg,
                                  details = kind_conversion_hint(x, to),
                                  class = c("kivund_error_mixed_kinds", "kivund_error"),
                                  call = call %||% user_call())
  }
  x
}

kind_conversion_hint <- function(from, to) {
  sprintf("%s and %s are different kinds of week: convert one kind to the other first, with %s.",
          capitalise(week_kind(from)), week_kind(to), week_constructor(to))
}

ptype_abbr_week <- function(x, ...) week_kind_abbr(x)

ptype_full_week <- function(x, ...) week_kind_full(x)

