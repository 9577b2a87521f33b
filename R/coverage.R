#' Weeks with fewer than seven days of data
#'
#' The first and last weeks of a data set, and the current week of a
#' report, usually hold fewer than seven days of data, and their counts are
#' low for that reason alone. `week_days_covered()` says how many days of
#' each week, 0 to 7, fall within a period, from its first day of data to its
#' last, both included. `week_is_complete()` says whether all seven do.
#'
#' The period is a span of whole days: a date-time stands for its calendar
#' date in its own time zone (the session's where it has none), as it does
#' for [as_isoweek()], so a `to` of `as.POSIXct("2026-12-16 09:00")`
#' covers all of 16 December. Leave out `from` (or `to`) for a period with no first (or last)
#' day: `week_days_covered(week, to = report_date)` marks only the weeks cut
#' short at the end. `from` and `to` each have length 1, or one bound per
#' week (a first and last date for each region, say). A missing bound is an
#' error, not a missing answer: the first date of data is
#' `min(onset, na.rm = TRUE)`.
#'
#' @section Drawing partial weeks apart:
#' Map `week_is_complete()` (or `week_days_covered() < 7`) to an aesthetic,
#' and choose its look with a manual scale: `alpha` draws the partial weeks
#' lighter, `fill` in another colour, and a `linetype` on a bar's outline
#' (with `colour` set) draws them dashed. The scale's `labels` name the two
#' looks in the legend. On a season chart (weeks of several seasons on one
#' axis) the same mapping marks the partial weeks of the current season.
#'
#' @param x A week vector, of any kind.
#' @param from,to The first and the last day of the period: `Date`s,
#'   `POSIXct` or `POSIXlt` date-times, or text `"YYYY-MM-DD"`; each of length
#'   1 or the length of `x`. `-Inf` as `from` (the default) or `Inf` as `to`
#'   (the default) leaves that side of the period open. `from` can't be after
#'   `to`. Numbers other than those and weeks are refused: make dates with
#'   [as.Date()], or take a week's first or last day with [week_start()] or
#'   [week_end()].
#' @return `week_days_covered()`: an integer vector of the length of `x`,
#'   with its names, 0 to 7; `week_is_complete()`: a logical vector, `TRUE`
#'   where the count is 7. A missing week gives `NA`. An error of class
#'   `kivund_error_argument` for bounds of the wrong type or length, missing,
#'   or the wrong way round; of class `kivund_error_unreadable` as well for
#'   text that is not a date.
#' @seealso [week_start()] and [week_end()], the first and last day of each
#'   week.
#' @examples
#' w <- as_isoweek(c("2026-W49", "2026-W50", "2026-W51", "2026-W52", NA))
#' # Data from Thursday 3 December to Wednesday 16 December 2026
#' week_days_covered(w, as.Date("2026-12-03"), as.Date("2026-12-16"))
#' week_is_complete(w, "2026-12-03", "2026-12-16")
#' # Only the last day of data
#' week_days_covered(w, to = as.Date("2026-12-16"))
#'
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' # An epi curve whose first and last weeks are drawn lighter
#' library(ggplot2)
#' onset <- linelist$onset[!is.na(linelist$onset)]
#' first <- min(onset)
#' last <- as.Date("2021-03-10")  # the day of the report
#' onset <- onset[onset <= last]
#' counts <- as.data.frame(table(week = as_epiweek(onset)), responseName = "cases")
#' counts$week <- as_epiweek(as.character(counts$week))
#' ggplot(counts, aes(week, cases, alpha = week_is_complete(week, first, last))) +
#'   geom_col() +
#'   scale_alpha_manual(values = c(`TRUE` = 1, `FALSE` = 0.35), breaks = c("TRUE", "FALSE"),
#'                      labels = c("all 7", "fewer than 7"), name = "Days of data")
#' @name week-coverage
NULL

#' @rdname week-coverage
#' @export
week_days_covered <- function(x, from = -Inf, to = Inf) {
  check_week(x, "x")
  n <- length(x)
  from <- period_bound(from, "from", n)
  to <- period_bound(to, "to", n)
  check_period(from, to)
  keep_names(native_week_days_covered(week_indices(x), week_firstday(x), from, to), x)
}

#' @rdname week-coverage
#' @export
week_is_complete <- function(x, from = -Inf, to = Inf) {
  week_days_covered(x, from, to) == 7L
}

# A bound of a period as day counts (doubles), of length 1 or `n`.
# Dates and date-times mean their calendar day, as for the constructors;
# an infinite number leaves its side of the period open.
period_bound <- function(x, arg, n) {
  if (length(x) != 1L && length(x) != n) {
    abort_argument(
      bullets(sprintf("`%s` must have length 1 or the length of `x`, %.0f.", arg, n),
              x = sprintf("`%s` has length %.0f.", arg, length(x))),
      arg
    )
  }
  days <- calendar_days(x, arg, open = TRUE)
  if (anyNA(days)) {
    at <- which(is.na(days))[[1L]]
    where <- if (length(days) > 1L) sprintf("Element %.0f is NA.", at) else sprintf("`%s` is NA.", arg)
    abort_argument(
      bullets(sprintf("`%s` must not be missing.", arg),
              x = where,
              i = "For the first or last day of data, write `min(onset, na.rm = TRUE)` or `max()`."),
      arg, position = at
    )
  }
  open <- if (arg == "from") Inf else -Inf
  if (length(days) && (if (arg == "from") max(days) else min(days)) == open) {
    abort_argument(sprintf("`%s` can be %s, for no %s day, but not %s.", arg, -open,
                           if (arg == "from") "first" else "last", open), arg)
  }
  days
}

# Dates and date-times as the days they fall on, a double day count (a
# date-time its calendar date in its own zone; a Date keeps its fraction:
# the native routines count a fraction's whole day, in their one pass), text
# as strict "YYYY-MM-DD" dates, NA as NA; with `open`, also infinite
# numbers, for a side of a period left open.
calendar_days <- function(x, arg, open = FALSE) {
  if (inherits(x, "Date") && !typeof(x) %in% c("integer", "double")) {
    abort_argument(sprintf("`%s` is a corrupted Date: its values are not numbers.", arg), arg)
  }
  days <- if (inherits(x, "Date")) {
    as.double(unclass(x))
  } else if (inherits(x, "POSIXct")) {
    as.double(unclass(as.Date(as.POSIXlt(x))))
  } else if (inherits(x, "POSIXlt")) {
    as.double(unclass(as.Date(x)))
  } else if (is.character(x) && !is.object(x)) {
    text_days(x, arg)
  } else if (is_missing_values(x)) {
    rep(NA_real_, length(x))
  } else if (open && is.numeric(x) && !is.object(x) && length(x) && all(is.infinite(x))) {
    as.double(x)
  } else {
    abort_bound_type(x, arg, open)
  }
  attributes(days) <- NULL
  days
}

# "YYYY-MM-DD" text, read strictly: no other layout, no trailing text.
text_days <- function(x, arg) {
  days <- as.Date(x, format = "%Y-%m-%d")
  bad <- !is.na(x) & (is.na(days) | !grepl("^[0-9]{4}-[0-9]{2}-[0-9]{2}$", x))
  if (any(bad)) {
    at <- which(bad)[[1L]]
    value <- x[[at]]
    abort_kivund(
      bullets(sprintf("`%s` must hold dates \"YYYY-MM-DD\".", arg),
              x = sprintf("Element %.0f, %s, is not a date.", at,
                          quote_value(value)),
              i = "For the days of a week, give `week_start(week)` or `week_end(week)`."),
      c("kivund_error_unreadable", "kivund_error_argument"),
      arg = arg, position = at, value = value
    )
  }
  as.double(unclass(days))
}

abort_bound_type <- function(x, arg, open = TRUE) {
  fix <- if (is_week(x)) {
    sprintf("For a week's days, give `week_start(%s)` or `week_end(%s)`.", arg, arg)
  } else if (is.numeric(x) && !is.object(x)) {
    paste0("For day counts, make dates first with `as.Date()`",
           if (open) "; -Inf and Inf leave a side open." else ".")
  } else {
    "Convert it with `as.Date()`."
  }
  abort_argument(
    bullets(sprintf("`%s` must be a date (Date, POSIXct or \"YYYY-MM-DD\"), not %s.", arg,
                    describe_class(x)),
            i = fix),
    arg
  )
}

# The first day can't come after the last.
check_period <- function(from, to) {
  # Two times within one day are in order as days.
  after <- from > to
  if (any(after)) after <- floor(from) > floor(to)
  if (any(after)) {
    at <- which(after)[[1L]]
    show <- function(days, i) {
      format(structure(days[[if (length(days) == 1L) 1L else i]], class = "Date"))
    }
    abort_argument(
      bullets("`from` must not be after `to`.",
              x = sprintf("%s`from` is %s and `to` %s.",
                          if (length(after) > 1L) sprintf("At element %.0f, ", at) else "",
                          show(from, at), show(to, at))),
      "from", position = at
    )
  }
}
