#' Seasons of weeks
#'
#' Surveillance reports count weeks by season: influenza, RSV and COVID-19
#' seasons run from week 40 to week 39 of the next year in the northern
#' hemisphere, from week 1 to week 52 or 53 in the southern. A season that
#' starts at week `start` of week-year Y runs from week `start` of Y to the
#' week before week `start` of Y + 1; it has 52 weeks, or 53 when year Y has
#' a week 53 (which then always falls inside it). Seasons follow the weeks'
#' own kind: ISO weeks give the seasons of ECDC and most of Europe, epi
#' (MMWR) weeks those of the CDC.
#'
#' `week_season()` names each week's season as reports write it: `"2026/27"`,
#' or with `sep = "-"` as the CDC writes it, `"2026-27"`. With `start = 1`
#' the season is the week-year, written `"2026"`. The result is an ordered
#' factor whose levels are the seasons present, from the earliest to the
#' latest, so that sorting, `table()`, ggplot2 legends and dplyr groups keep
#' the seasons in time order.
#'
#' `week_season_year()` gives the same seasons as numbers: the week-year
#' each season starts in (2026 for the season 2026/27), for arithmetic.
#'
#' `week_of_season()` gives each week's place in its season: 1 for week
#' `start`, up to 52 or 53. With `slots = TRUE` every week number keeps one
#' place in every season, in the order `start`, ..., 52, 53, 1, ...,
#' `start - 1`: week 1 then stands at the same place in every season, and
#' seasons without week 53 leave its place empty. These are the positions
#' on which seasons are overlaid, week by week.
#'
#' @param x A week vector of any kind.
#' @param start The week number each season starts at: one whole number from
#'   1 to 52. 40 by default, the influenza season of the northern
#'   hemisphere.
#' @param sep The text between the two years of a season's name: `"/"` by
#'   default, `"-"` for the CDC's style. A single string without digits.
#' @param slots `FALSE` to number the weeks of each season from 1; `TRUE`
#'   to give every week number the same place in every season.
#' @return `week_season()`: an ordered factor, `NA` where `x` is `NA`.
#'   `week_season_year()`, `week_of_season()`: integer vectors, `NA` where
#'   `x` is `NA`. Names are kept.
#' @seealso [make_season_isoweek()] to build weeks from a season and a week
#'   number, [shift_season()] for the same week in another season.
#' @examples
#' w <- as_isoweek(c("2026-W39", "2026-W40", "2026-W53", "2027-W01", NA))
#' week_season(w)
#' week_season(w, sep = "-")
#' week_season(w, start = 1)
#' week_season_year(w)
#' week_of_season(w)
#' week_of_season(w, slots = TRUE)
#'
#' # The MMWR season 2025/26 has a week 53; 2026/27 has not.
#' e <- make_epiweek(c(2025, 2026), 52) + 1
#' e
#' week_season(e)
#' week_of_season(e)
#' @name week-seasons
NULL

#' @rdname week-seasons
#' @export
week_season <- function(x, start = 40L, sep = "/") {
  check_week(x, "x")
  start <- check_start(start)
  sep <- check_season_sep(sep)
  found <- native_season_codes(week_indices(x), week_firstday(x), start)
  codes <- found$codes
  attr(codes, "levels") <- season_labels(found$seasons, start, sep)
  oldClass(codes) <- c("ordered", "factor")
  keep_names(codes, x)
}

#' @rdname week-seasons
#' @export
week_season_year <- function(x, start = 40L) season_part(x, start, 0L)

#' @rdname week-seasons
#' @export
week_of_season <- function(x, start = 40L, slots = FALSE) {
  slots <- check_flag(slots, "slots")
  season_part(x, start, if (slots) 2L else 1L)
}

season_part <- function(x, start, part) {
  check_week(x, "x")
  start <- check_start(start)
  keep_names(native_season_part(week_indices(x), week_firstday(x), start, part), x)
}

#' Weeks from a season and a week number
#'
#' `make_season_isoweek()`, `make_season_epiweek()` and
#' `make_season_yearweek()` build the week that has number `week` (as in its
#' label: 40 for "W40") in season `season`: week 45 of the season 2026/27 is
#' 2026-W45, its week 2 is 2027-W02. They are the inverse of
#' [week_season()] and [week_number()].
#'
#' `week_in_season()` gives each week's own week number in another season,
#' `shift_season()` in the season `n` seasons later (earlier for negative
#' `n`): the same week of the previous season, to compare counts, is
#' `shift_season(x, -1)`.
#'
#' Week 53 is the week that a season may lack: only seasons whose first
#' year has 53 weeks have it. `week53` says what week 53 of a season
#' without it becomes: `"error"` (the default) raises an error of class
#' `kivund_error_no_such_week`; `"previous"` gives the season's week 52;
#' `"next"` the week after week 52, which is week 1 of the next week-year
#' (and with `start = 1` the first week of the next season); `"na"` gives
#' `NA`. A week number other than 1 to 53 is always an error.
#'
#' @param season Seasons: the week-year each starts in (`2026`), or names as
#'   [week_season()] writes them (`"2026/27"`, `"2026-27"`, `"2026"` for
#'   `start = 1`), as text or a factor. `NA` gives `NA`.
#' @param week Week numbers, 1 to 53, whole numbers. `season` and `week`
#'   each have length 1 or one common length.
#' @param week53 What week 53 of a season without one becomes: one of
#'   `"error"`, `"previous"`, `"next"` or `"na"`.
#' @param n Whole numbers of seasons, of length 1 or the length of `x`.
#' @inheritParams week-seasons
#' @inheritParams week-constructors
#' @return A week vector: of the kind the function names, or of the kind of
#'   `x`. `week_in_season()` and `shift_season()` keep names.
#' @examples
#' make_season_isoweek("2026/27", c(40, 52, 53, 1, 39))
#' make_season_epiweek(2024, 40:42)
#' make_season_yearweek(2024, 1, start = 27, firstday = "Sat")
#'
#' # The k-th week of a season is its first week plus k - 1.
#' make_season_isoweek(2026, 40) + (14 - 1)
#'
#' # Week 53 of the ISO season 2026/27 in the seasons before it.
#' w53 <- as_isoweek("2026-W53")
#' shift_season(w53, -6)
#' try(shift_season(w53, -1))
#' shift_season(w53, -1, week53 = "previous")
#' week_in_season(w53, c("2020/21", "2021/22"), week53 = "na")
#' @name season-weeks
NULL

#' @rdname season-weeks
#' @export
make_season_isoweek <- function(season, week, start = 40L, week53 = "error") {
  make_season_weeks(season, week, start, week53, week_template("isoweek"))
}

#' @rdname season-weeks
#' @export
make_season_epiweek <- function(season, week, start = 40L, week53 = "error") {
  make_season_weeks(season, week, start, week53, week_template("epiweek"))
}

#' @rdname season-weeks
#' @export
make_season_yearweek <- function(season, week, start = 40L, firstday = 1L, week53 = "error") {
  make_season_weeks(season, week, start, week53, week_template("yearweek", check_firstday(firstday)))
}

make_season_weeks <- function(season, week, start, week53, template) {
  start <- check_start(start)
  rule <- check_week53(week53)
  season_values <- read_seasons(season, start, "season")
  week_values <- check_whole_numbers(week, "week")
  n <- check_recycle(season = season, week = week)
  made <- native_make_season_weeks(season_values, week_values, week_firstday(template), start,
                                   rule, n)
  if (made$position > 0) {
    abort_unmade_season(season_values, week_values, made, start, template)
  }
  new_weeks(made$value, template)
}

#' @rdname season-weeks
#' @export
week_in_season <- function(x, season, start = 40L, week53 = "error") {
  check_week(x, "x")
  start <- check_start(start)
  rule <- check_week53(week53)
  season_values <- read_seasons(season, start, "season")
  x <- recycle_weeks(x, season = season)
  moved <- native_move_to_season(week_indices(x), week_firstday(x), start, season_values,
                                 FALSE, rule)
  if (moved$position > 0) abort_unmoved(x, season_values, FALSE, moved, start)
  keep_names(new_weeks(moved$value, x), x)
}

#' @rdname season-weeks
#' @export
shift_season <- function(x, n = 1L, start = 40L, week53 = "error") {
  check_week(x, "x")
  start <- check_start(start)
  rule <- check_week53(week53)
  by <- check_whole_numbers(n, "n")
  x <- recycle_weeks(x, n = n)
  moved <- native_move_to_season(week_indices(x), week_firstday(x), start, by, TRUE, rule)
  if (moved$position > 0) abort_unmoved(x, by, TRUE, moved, start)
  keep_names(new_weeks(moved$value, x), x)
}

# `x` with the length it and the other argument recycle to.
recycle_weeks <- function(x, ...) {
  n <- check_recycle(x = x, ...)
  if (length(x) == n) x else rep(x, length.out = n)
}

# The rules for week 53 of a season without one, in the order of their
# codes in the native routines (seasons.h).
week53_rules <- c("error", "previous", "next", "na")

check_week53 <- function(week53) {
  match(check_choice(week53, week53_rules, "week53"), week53_rules) - 1L
}

# The rule, as R and the week functions in a database state it.
season_start_rule <- "`start` must be a week number from 1 to 52, not"

check_start <- function(start) {
  if (!is_whole_number(start) || start < 1 || start > 52) {
    abort_argument(
      bullets(sprintf("%s %s.", season_start_rule, describe_value(start)),
              i = "Seasons start at week 40 in the northern hemisphere, at week 1 in the southern."),
      "start"
    )
  }
  as.integer(start)
}

check_season_sep <- function(sep) {
  check_string(sep, "sep")
  if (!nzchar(sep) || grepl("[0-9]", sep)) {
    abort_argument(
      bullets(sprintf("`sep` must be text without digits between the two years, not %s.",
                      describe_value(sep)),
              i = "Write \"/\" for \"2026/27\", or \"-\" for \"2026-27\"."),
      "sep"
    )
  }
  sep
}

# A year as week labels write it: at least four digits, a sign before
# negative years and years beyond 9999.
format_label_year <- function(year) {
  text <- sprintf("%0*d", 4L + (year < 0L), year)
  far <- year > 9999L
  text[far] <- paste0("+", text[far])
  text
}

# "2026/27": the season's first year, `sep`, and the last two digits of the
# next year; with `start = 1` the season is the week-year, "2026".
season_labels <- function(seasons, start, sep = "/") {
  if (!length(seasons)) return(character())
  first <- format_label_year(seasons)
  if (start == 1L) return(first)
  sprintf("%s%s%02d", first, sep, (seasons + 1L) %% 100L)
}

# Seasons given as years (numbers), or as names (text or a factor) read into
# the years they start in. Each distinct name is read once.
read_seasons <- function(season, start, arg) {
  if (is.factor(season)) {
    years <- read_season_labels(levels(season), start, arg, position = NULL)
    return(years[as.integer(season)])
  }
  if (is.character(season) && !is.object(season)) {
    distinct <- unique(season)
    years <- read_season_labels(distinct, start, arg, position = match(distinct, season))
    return(years[match(season, distinct)])
  }
  if (!(is.numeric(season) || is_missing_values(season)) || is.object(season)) {
    abort_argument(
      bullets(sprintf("`%s` must be seasons, not %s.", arg, describe_class(season)),
              i = "Give the year each season starts in (2026), or its name (\"2026/27\")."),
      arg
    )
  }
  check_whole_numbers(season, arg)
}

# The years that season names start in: "2026/27", "2026-27", "2026/2027",
# and "2026" (with `start = 1`, the only form). NA stays NA.
read_season_labels <- function(labels, start, arg, position) {
  text <- trimws(labels)
  # The first year as week labels write it, with four digits or more: "26"
  # is the year 26, which no one means by "26/27".
  pattern <- "^([+-]?[0-9]{4,})(?:([^0-9]+)([0-9]+))?$"
  readable <- !is.na(text) & grepl(pattern, text, perl = TRUE)
  first <- rep(NA_real_, length(text))
  second <- rep("", length(text))
  first[readable] <- as.double(sub(pattern, "\\1", text[readable], perl = TRUE))
  second[readable] <- sub(pattern, "\\3", text[readable], perl = TRUE)
  paired <- readable & nzchar(second)
  follows <- !paired | (nchar(second) == 2L & suppressWarnings(as.double(second)) == (first + 1) %% 100) |
    (nchar(second) != 2L & suppressWarnings(as.double(second)) == first + 1)
  ok <- is.na(text) | (readable & follows & !(paired & start == 1L))
  if (!all(ok)) {
    bad <- which(!ok)[[1L]]
    where <- if (is.null(position)) "A level" else sprintf("Element %.0f", position[[bad]])
    abort_kivund(
      bullets(sprintf("`%s` must name seasons.", arg),
              x = sprintf("%s, %s, is not a season%s.", where, quote_value(labels[[bad]]),
                          if (start == 1L) " of `start = 1`" else ""),
              i = if (start == 1L) "With `start = 1` a season is a week-year: write \"2026\"."
                  else "Write \"2026/27\", \"2026-27\" or the year it starts in, 2026."),
      c("kivund_error_unreadable", "kivund_error_argument"),
      arg = arg, position = if (is.null(position)) NA_real_ else position[[bad]],
      value = labels[[bad]]
    )
  }
  first
}

season_name <- function(season, start) {
  season_labels(as.integer(season), start)
}

abort_unmade_season <- function(season, week, made, start, template) {
  position <- made$position
  at <- function(v) v[[if (length(v) == 1L) 1L else position]]
  where <- sprintf("Element %.0f (season %s, week %s)", position,
                   format(at(season), digits = 15), format(at(week), digits = 15))
  abort_season_problem(made$problem, where, at(season), at(week), position, start, template,
                       "`season` and `week` must be whole numbers.")
}

abort_unmoved <- function(x, target, relative, moved, start) {
  position <- moved$position
  week <- week_number(x[[position]])
  season <- if (relative) {
    week_season_year(x[[position]], start) + target[[if (length(target) == 1L) 1L else position]]
  } else {
    target[[if (length(target) == 1L) 1L else position]]
  }
  arg <- if (relative) "n" else "season"
  where <- sprintf("Element %.0f (%s, %s = %s)", position, format(x[[position]]), arg,
                   format(target[[if (length(target) == 1L) 1L else position]], digits = 15))
  abort_season_problem(moved$problem, where, season, week, position, start, x,
                       sprintf("`%s` must be whole numbers.", arg), arg)
}

abort_season_problem <- function(problem, where, season, week, position, start, template,
                                 whole_rule, arg = "season") {
  value <- c(season, week)
  if (identical(problem, "no_such_week") && week == 53 && abs(season) < 1e8) {
    abort_kivund(
      bullets("Can't find week 53 in a season without one.",
              x = sprintf("%s: the season %s of %s has 52 weeks.", where,
                          season_name(season, start), week_kind(template)),
              i = "Choose what week 53 becomes: `week53 = \"previous\"` (week 52), \"next\" or \"na\"."),
      "kivund_error_no_such_week", position = position, value = value
    )
  }
  switch(problem,
    no_such_week = abort_kivund(
      bullets("`week` must be a week number from 1 to 53.", x = sprintf("%s is not.", where)),
      "kivund_error_no_such_week", position = position, value = value
    ),
    out_of_range = abort_kivund(
      bullets(sprintf("`%s` must give seasons kivund can represent.", arg),
              x = sprintf("%s is too far from 1970.", where)),
      "kivund_error_out_of_range", position = position, value = value
    ),
    abort_argument(bullets(whole_rule, x = sprintf("%s is not.", where)), arg, position = position)
  )
}
