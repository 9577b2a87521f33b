#' Weeks in the tidyverse, data.table and tsibble
#'
#' A column of weeks stays a column of weeks through the verbs of dplyr,
#' tidyr and data.table: `count()`, `group_by()` and `summarise()`,
#' `arrange()`, joins, `bind_rows()`, `tidyr::complete()` and pivots, and
#' data.table's `by =` and keys. Tibbles show the kind in the
#' column header: `<isowk>`, `<epiwk>`, `<yrwk:Wed>`.
#'
#' Weeks combine with weeks of the same kind, with `NA` and with week labels,
#' which are read in the column's kind: `if_else(late, week + 1, week)`,
#' `coalesce(week, "2021-W01")` and `filter(week >= "2020-W53")` mean what
#' they say. Two kinds of week never combine: `bind_rows()` of ISO weeks and
#' epi weeks, or a dplyr join on them, is an error of class
#' `kivund_error_mixed_kinds` that says which constructor converts one kind
#' to the other.
#'
#' @section data.table:
#' data.table groups, sorts, keys and filters week columns as weeks:
#' `dt[, .N, by = week]`, `setkey(dt, week)`, `dt[week >= "2020-W53"]`. Its
#' joins compare bare week indices, though, in its own compiled code, which
#' gives kivund no chance to look at the kinds (data.table has no hook that a
#' join of two classed integer columns passes through). So a join of two
#' kinds pairs different weeks without a word: with ISO weeks 2020-W19 and
#' 2020-W20 in `cases` and epi weeks 2020-W20 and 2020-W21 in `tests`,
#' `merge(cases, tests, by = "week")` and `tests[cases, on = "week"]` pair
#' ISO 2020-W19 with epi 2020-W20. The same holds for `dt[week == w]` and
#' `dt[week %in% w]` with weeks `w` of another kind, which data.table answers
#' by a join when it can (its `datatable.optimize` option).
#'
#' The one safe way is to make both columns one kind before joining, with
#' the constructor of that kind, which leaves weeks of its own kind as they
#' are and converts any other: `tests[, week := as_isoweek(week)]`, then
#' `merge(cases, tests, by = "week")`; and `dt[week %in% as_isoweek(w)]`.
#' Week labels on the other side are no join key for data.table (a
#' character column against an integer one is its error); read them first:
#' `dt[.(as_isoweek("2020-W20")), on = "week"]`.
#'
#' @section tidyr and tsibble:
#' `tidyr::complete(week = seq(min(week), max(week)))` and
#' `tidyr::full_seq(week, 1)` fill in the weeks without cases. A week column
#' is a valid tsibble index with a one-week interval, so weekly counts go to
#' `tsibble::fill_gaps()`, fable and feasts as they are.
#'
#' @seealso [week-files] for weeks written to files and JSON,
#'   [week-scales] for weeks on ggplot2 axes.
#' @examplesIf requireNamespace("dplyr", quietly = TRUE) && requireNamespace("tidyr", quietly = TRUE)
#' library(dplyr, warn.conflicts = FALSE)
#' cases <- tibble::tibble(onset = as.Date("2020-12-24") + c(0, 2, 5, 16, 17))
#' weekly <- cases %>%
#'   mutate(week = as_epiweek(onset)) %>%
#'   count(week) %>%
#'   tidyr::complete(week = seq(min(week), max(week)), fill = list(n = 0L))
#' weekly
#' weekly %>% filter(week >= "2020-W53")
#' try(bind_rows(weekly, tibble::tibble(week = as_isoweek("2021-W03"), n = 1L)))
#' @examplesIf requireNamespace("data.table", quietly = TRUE)
#' dt <- data.table::data.table(onset = as.Date("2020-12-24") + c(0, 2, 5, 16, 17))
#' dt$week <- as_epiweek(dt$onset)
#' dt[, .N, by = week]
#' tests <- data.table::data.table(week = as_isoweek("2020-W53"), tests = 12L)
#' # One kind in both tables before the join:
#' tests$week <- as_epiweek(tests$week)
#' merge(dt[, .N, by = week], tests, by = "week")
#' @name week-tidyverse
NULL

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

