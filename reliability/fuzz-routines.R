# The routines reliability/fuzz.R calls, one entry each, named after the
# registered routine (C_<name>):
#
#   weight   how often it is called, relative to the others;
#   draw()   its arguments, a list in the routine's order: mostly what the
#            R layer passes, and now and then what it never does;
#   expect() the same arguments, by name: what the routine must do, as
#            returns(value), fails_with(message) or fails(), worked out in
#            plain R from the rules alone (reference$ holds the shared
#            transcription, tests/testthat/helper-native.R).
#
# A new routine is fuzzed by adding its entry here. Sourced by fuzz.R,
# which defines the random inputs and returns(), fails_with() and fails().

messages <- list(
  non_date = "INTERNAL ERROR: C_as_grouped_week_from_date called on non-Date object.",
  corrupted = "Corrupted Date.",
  bad_firstday = "INTERNAL ERROR: Invalid firstday for kivund_yearweek object.",
  empty_firstday = "INTERNAL ERROR: C_as_grouped_week_from_date called with an empty firstday.",
  empty_type = "INTERNAL ERROR: C_as_grouped_week_from_date called with an empty type.",
  empty_yearweek_firstday =
    "INTERNAL ERROR: C_as_date_from_yearweek called with an empty firstday.",
  no_firstday = "INTERNAL ERROR: a kivund routine was called without one integer firstday.",
  no_start = "INTERNAL ERROR: a season routine was called without a start from 1 to 52.",
  no_rule = "INTERNAL ERROR: a season routine was called without a week-53 rule.",
  non_integer_weeks = "INTERNAL ERROR: a season routine was given non-integer weeks.",
  no_part = "INTERNAL ERROR: week_season_part called without a part.",
  non_numeric = "INTERNAL ERROR: a kivund routine was given non-numeric whole numbers.",
  no_length = "INTERNAL ERROR: make_season_weeks called without a length.",
  unrecycled_make = "INTERNAL ERROR: make_season_weeks called with unrecycled arguments.",
  no_flag = "INTERNAL ERROR: move_to_season called without a flag.",
  unrecycled_move = "INTERNAL ERROR: move_to_season called with an unrecycled season.",
  covered_types = "INTERNAL ERROR: week_days_covered called with arguments of the wrong type.",
  covered_unrecycled = "INTERNAL ERROR: week_days_covered called with unrecycled bounds.",
  no_columns = "INTERNAL ERROR: group_ids called without a list of columns.",
  uncomparable = "INTERNAL ERROR: group_ids called with a column it can't compare.",
  unequal_columns = "INTERNAL ERROR: group_ids called with columns of unequal lengths.",
  no_numbering = "INTERNAL ERROR: days_of_week_numbers called without a numbering.",
  unrecycled_numbers = "INTERNAL ERROR: days_of_week_numbers called with unrecycled arguments.",
  no_conventions = "INTERNAL ERROR: week conventions passed without their table.",
  unknown_convention = "INTERNAL ERROR: a week convention with an unknown numbering or weekday.",
  dates_not_numbers = "INTERNAL ERROR: dates passed neither as integers nor as doubles.",
  unequal_conventions = "INTERNAL ERROR: count_week_conventions called with unequal lengths.",
  not_text = "INTERNAL ERROR: read_week_numbers called on something other than text.",
  malformed_series = "INTERNAL ERROR: missing_series_weeks called with malformed arguments.",
  no_span = "INTERNAL ERROR: missing_series_weeks called without a span.",
  too_many_cells = "INTERNAL ERROR: missing_series_weeks called with too many cells.",
  series_range = "INTERNAL ERROR: missing_series_weeks given a series out of range.",
  malformed_rows = "INTERNAL ERROR: row_summaries called with malformed arguments.",
  wrong_size = "INTERNAL ERROR: row_summaries given a matrix of the wrong size.",
  probability = "INTERNAL ERROR: row_summaries given a probability outside 0 to 1.",
  part_types = "INTERNAL ERROR: week parts asked with arguments of the wrong type.",
  no_weeks_length = "INTERNAL ERROR: make_weeks called without a length.",
  unrecycled_weeks = "INTERNAL ERROR: make_weeks called with unrecycled arguments.",
  shift_non_integer = "INTERNAL ERROR: shift_weeks called on a non-integer vector.",
  unrecycled_shift = "INTERNAL ERROR: shift_weeks called with an unrecycled shift.",
  malformed_extremes = "INTERNAL ERROR: week_extremes called with malformed arguments.",
  labels_non_integer = "INTERNAL ERROR: week labels asked of a non-integer vector.",
  text_non_character = "INTERNAL ERROR: week text asked of a non-character vector.",
  layout_string = "INTERNAL ERROR: a week layout must be one string.",
  layout_directive =
    "INTERNAL ERROR: a week layout holds a directive other than %G, %V, %-V and %%.",
  layout_once = "INTERNAL ERROR: a week layout must hold %G and %V (or %-V) once each.",
  layout_touches = "INTERNAL ERROR: %-V in a week layout touches %G or a digit.",
  seconds_not_double = "INTERNAL ERROR: date-times must be double-stored here.",
  posixlt_fields = "INTERNAL ERROR: group_posixlt_dates takes three integer fields of one length.",
  zone_list = "INTERNAL ERROR: a zone table must be a list of three vectors.",
  zone_types = "INTERNAL ERROR: a zone table holds vectors of the wrong types.",
  zone_start = "INTERNAL ERROR: a zone table starts on no whole day.",
  zone_range = "INTERNAL ERROR: a zone table describes a day out of range.",
  zone_lacks = "INTERNAL ERROR: a zone table names a kind of day it lacks.",
  midnight_days = "INTERNAL ERROR: zoned_midnights takes double day counts."
)

# --- the core conversions ---------------------------------------------------

read_firstday <- function(firstday) {
  if (length(firstday) == 0L) return(NULL)
  if (!typeof(firstday) %in% c("integer", "logical")) return(NA_character_)
  as.integer(firstday[[1]])
}

expected_week_start <- function(x, f) {
  if (!typeof(x) %in% c("integer", "logical")) return(fails())
  weeks <- as.integer(unclass(x))
  attributes(weeks) <- NULL
  returns(structure(reference$ref_week_start(weeks, f), class = "Date"))
}

random_type <- function() {
  sample(list("kivund_isoweek", "kivund_epiweek", "kivund_yearweek", "", NA_character_,
              character(), c("kivund_isoweek", "x"), "KIVUND_ISOWEEK", 1L, NULL,
              list("kivund_isoweek"), paste(sample(letters, 40, TRUE), collapse = "")), 1)[[1]]
}

random_object <- function() random_class(random_vector(random_length()))

# What grouping Dates does, the checks first.
expected_date_weeks <- function(x, type, firstday) {
  if (!inherits(x, "Date")) return(fails_with(messages$non_date))
  f <- read_firstday(firstday)
  if (is.null(f)) return(fails_with(messages$empty_firstday))
  if (is.character(f)) return(fails())
  if (!typeof(x) %in% c("integer", "double")) return(fails_with(messages$corrupted))
  if (length(type) == 0L) return(fails_with(messages$empty_type))
  if (!is.character(type)) return(fails())
  if (is.na(f) || f < 1L || f > 7L) return(fails_with(messages$bad_firstday))
  days <- plain(x)
  weeks <- if (is.integer(days)) reference$ref_week_from_int(days, f) else
    reference$ref_week_from_double(days, f)
  type1 <- if (is.na(type[1])) "NA" else type[1]
  klass <- if (f == 1L && type1 == "kivund_isoweek") "kivund_isoweek" else
    if (f == 7L && type1 == "kivund_epiweek") "kivund_epiweek" else
      c(paste0("kivund_yearweek_", ns$weekday_names[f]), "kivund_yearweek")
  returns(structure(weeks, class = klass))
}

# --- the rules of seasons, in plain R ----------------------------------------
# Week w of the grid of firstday f is week number w - first + 1 of the
# week-year y whose first week `first` (reference$ref_first_week) is the
# last at or before w. The season starting at week `start` of year y holds
# its weeks from `start` on and the next year's before `start`.

# list(year, number) of each week (NA for NA), found by stepping a year
# estimate until the week lies within it.
season_ref_parts <- function(weeks, f) {
  w <- as.double(weeks)
  year <- floor((7 * w + f - 1) / 365.2425) + 1970
  year[is.na(w)] <- 1970
  w[is.na(w)] <- 0
  repeat {
    early <- w < reference$ref_first_week(year, f)
    late <- w >= reference$ref_first_week(year + 1, f)
    if (!any(early | late)) break
    year <- year - early + late
  }
  number <- w - reference$ref_first_week(year, f) + 1
  missing <- is.na(weeks)
  year[missing] <- NA
  number[missing] <- NA
  list(year = year, number = number)
}

season_ref_of <- function(parts, start) ifelse(parts$number >= start, parts$year, parts$year - 1)

# The part of week_season_part(): 0 the season, 1 the place in it, 2 the
# place when every season keeps one for week 53.
season_ref_part <- function(weeks, f, start, part) {
  parts <- season_ref_parts(weeks, f)
  before <- parts$number < start
  value <- switch(part + 1L,
    season_ref_of(parts, start),
    parts$number - start + 1 + ifelse(before, reference$ref_weeks_in_year(parts$year - 1, f), 0),
    (parts$number - start) %% 53 + 1)
  as.integer(value)
}

# Each element of a vector of whole numbers, recycled to n, as the
# routines read it: list(value, missing, problem) with problem 0 (none),
# 3 (beyond `limit`) or 4 (a fraction or an infinity).
read_whole <- function(v, n, limit) {
  v <- rep_len(v, n)
  missing <- is.na(v)
  value <- as.double(v)
  value[missing] <- 0
  problem <- ifelse(missing, 0L,
                    ifelse(!is.finite(value) | value != trunc(value), 4L,
                           ifelse(abs(value) > limit, 3L, 0L)))
  value[problem != 0L] <- 0
  list(value = value, missing = missing, problem = problem)
}

# The reader takes integers and doubles only. It asks for the length
# first, and R refuses the length of NULL with an error of its own.
whole_numbers_failure <- function(v) {
  if (is.null(v)) return(fails())
  if (!typeof(v) %in% c("integer", "double")) return(fails_with(messages$non_numeric))
  NULL
}

year_limit <- 1e8
# R's longest vector.
longest_vector <- 2^52
week53_rules <- c("error", "previous", "next", "missing")

# Week number `number` of season `season` (both whole, not NA): list(week,
# problem), week NA where the week-53 rule makes it missing; problem 2 for
# a week the season does not have, 3 for a season or week beyond range.
season_ref_week <- function(season, number, f, start, rule) {
  n <- length(season)
  problem <- ifelse(number < 1 | number > 53, 2L,
                    ifelse(season > year_limit - 1 | season < -year_limit, 3L, 0L))
  ok <- problem == 0L
  season[!ok] <- 2000
  number[!ok] <- 1
  year <- ifelse(number >= start, season, season + 1)
  first <- reference$ref_first_week(year, f)
  offset <- number - 1
  short_53 <- number == 53 & reference$ref_first_week(year + 1, f) - first == 52
  week <- first + offset
  switch(week53_rules[[rule + 1L]],
    error = problem[ok & short_53] <- 2L,
    previous = week[short_53] <- first[short_53] + 51,
    "next" = NULL,
    missing = week[short_53] <- NA)
  # A week the season lacks is named before a week beyond the range.
  problem[problem == 0L & !is.na(week) & !reference$in_int32(week)] <- 3L
  list(week = week, problem = problem)
}

# The checks a routine that makes weeks of years (or seasons) and week
# numbers, each of length 1 or `length`, makes after those of its firstday:
# NULL when they pass.
made_arguments_failure <- function(year, number, length, no_length, unrecycled) {
  failed <- whole_numbers_failure(year)
  if (is.null(failed)) failed <- whole_numbers_failure(number)
  if (!is.null(failed)) return(failed)
  # A length no R vector can have is none.
  if (typeof(length) != "double" || base::length(length) != 1L || is.na(length) || length < 0 ||
      length > longest_vector)
    return(fails_with(no_length))
  n <- trunc(length)
  recycles <- function(v) base::length(v) == 1L || base::length(v) == n
  if (!recycles(year) || !recycles(number)) return(fails_with(unrecycled))
  NULL
}

# Their years and week numbers, recycled to n: list(year, number, problem,
# missing), the year's problem named first; a week number far beyond 53 is
# simply not a week of the year (problem 2).
read_made <- function(year, number, n) {
  years <- read_whole(year, n, year_limit)
  numbers <- read_whole(number, n, 1000)
  numbers$problem[numbers$problem == 3L] <- 2L
  problem <- ifelse(years$problem != 0L, years$problem, numbers$problem)
  list(year = years$value, number = numbers$value, problem = problem,
       missing = problem == 0L & (years$missing | numbers$missing))
}

# A checked result: the weeks, or the first element whose problem is not
# 0, its position and problem.
checked_ref <- function(week, problem) {
  bad <- which(problem != 0L)
  if (length(bad)) {
    first <- bad[[1]]
    return(returns(list(value = NULL, position = as.double(first), problem = problem[[first]])))
  }
  returns(list(value = as.integer(week), position = 0, problem = 0L))
}

# The checks every season routine makes of firstday, start and the
# week-53 rule, in its order: NULL when they pass.
season_argument_failure <- function(firstday, start, week53 = 0L) {
  if (typeof(firstday) != "integer" || length(firstday) != 1L) {
    return(fails_with(messages$no_firstday))
  }
  if (!one_integer_in(firstday, 1L, 7L)) return(fails_with(messages$bad_firstday))
  if (!one_integer_in(start, 1L, 52L)) return(fails_with(messages$no_start))
  if (!one_integer_in(week53, 0L, 3L)) return(fails_with(messages$no_rule))
  NULL
}

# One integer, not NA, from `lowest` to `highest`.
one_integer_in <- function(v, lowest, highest) {
  typeof(v) == "integer" && length(v) == 1L && !is.na(v) && v >= lowest && v <= highest
}

draw_firstday <- function() mostly(function() sample(1:7, 1), c(bad_scalars, list(0L, 8L)))
draw_start <- function() {
  mostly(function() sample(c(1L, 40L, 52L, sample(1:52, 1)), 1), c(bad_scalars, list(0L, 53L)))
}
draw_week53 <- function() mostly(function() sample(0:3, 1), c(bad_scalars, list(-1L, 4L)))
draw_part <- function() mostly(function() sample(0:2, 1), c(bad_scalars, list(-1L, 3L)))
draw_weeks <- function(n) {
  mostly(function() random_weeks(n), list(random_vector(n), as.double(random_weeks(n))))
}
plain <- function(x) {
  x <- unclass(x)
  attributes(x) <- NULL
  x
}

# --- week text ------------------------------------------------------------------
# A layout is "%G" (the week-year: four digits from 0 to 9999, otherwise a
# sign and at least four digits), "%V" (the week number in two digits),
# "%-V" (in one or two), "%%" and other text, written as it is.

ref_year_text <- function(year) {
  ifelse(year >= 0 & year <= 9999, sprintf("%04.0f", year),
         sprintf("%s%04.0f", ifelse(year < 0, "-", "+"), abs(year)))
}

layout_pieces <- function(layout) {
  regmatches(layout, gregexpr("(?s)%-V|%.?|[^%]+", layout, perl = TRUE))[[1]]
}

# The routines' own checks of a layout, which the R layer has made before:
# NULL when it passes.
layout_failure <- function(layout) {
  if (typeof(layout) != "character" || length(layout) != 1L || is.na(layout))
    return(fails_with(messages$layout_string))
  pieces <- layout_pieces(layout)
  directives <- pieces[startsWith(pieces, "%")]
  if (!all(directives %in% c("%G", "%V", "%-V", "%%"))) return(fails_with(messages$layout_directive))
  if (sum(pieces == "%G") != 1L || sum(pieces %in% c("%V", "%-V")) != 1L)
    return(fails_with(messages$layout_once))
  # %-V must have text other than a digit on both sides, where it has a side.
  touches <- function(piece, byte) {
    length(piece) == 1L && !is.na(piece) && piece != "%%" &&
      (startsWith(piece, "%") || grepl("[0-9]", byte(piece)))
  }
  at <- match("%-V", pieces)
  if (!is.na(at) && (touches(pieces[at - 1L], function(p) substring(p, nchar(p))) ||
                     touches(pieces[at + 1L], function(p) substr(p, 1L, 1L))))
    return(fails_with(messages$layout_touches))
  NULL
}

ref_write_layout <- function(weeks, f, layout) {
  parts <- season_ref_parts(weeks, f)
  n <- length(weeks)
  text <- lapply(layout_pieces(layout), function(piece) {
    switch(piece, "%G" = ref_year_text(parts$year), "%V" = sprintf("%02.0f", parts$number),
           "%-V" = sprintf("%.0f", parts$number), "%%" = rep_len("%", n), rep_len(piece, n))
  })
  labels <- if (n) do.call(paste0, text) else character()
  labels[is.na(weeks)] <- NA
  labels
}

# The labels of week indices `x` in `layout`, with the routines' checks.
expected_labels <- function(x, firstday, layout) {
  failed <- season_argument_failure(firstday, 1L)
  if (!is.null(failed)) return(failed)
  if (typeof(x) != "integer") return(fails_with(messages$labels_non_integer))
  failed <- layout_failure(layout)
  if (!is.null(failed)) return(failed)
  returns(ref_write_layout(plain(x), firstday, layout))
}

# Layouts the R layer passes, and now and then one it refuses.
draw_layout <- function() {
  mostly(function() {
    sample(c("%G-W%V", "%GW%V", "%G%V", "%V%G", "%G W%V", "%G-W%-V", "%-V/%G", "W%V %G",
             "%G.%V\u00e9", "%%%G_%V", "Week %-V, %G", "%G\n%V"), 1)
  }, list(NA_character_, c("%G%V", "%G%V"), 1L, "", "%G", "%G%V%V", "%Y-%V", "%G%-V", "%-V1%G",
          "%G-%-x", "%G%V%", "2%-V %G", "%G %-V"), p_bad = 0.1)
}

# Week text as the R layer passes it: labels written in `layout` (when it
# is NULL, the default forms: labels, basic labels, a day within the week,
# dates), and now and then an element that does not read, or nearly does.
draw_week_text <- function(n, f, layout) {
  weeks <- random_weeks(n)
  text <- ref_write_layout(weeks, f, if (is.null(layout)) "%G-W%V" else layout)
  if (is.null(layout)) {
    form <- sample(4, n, replace = TRUE)
    text[form == 2] <- sub("-W", "W", text[form == 2], fixed = TRUE)
    text[form == 3] <- paste0(text[form == 3], "-", sample(1:7, sum(form == 3), TRUE))
    day <- 7 * as.double(weeks) + f - 4 + sample(0:6, n, TRUE)
    dated <- form == 4 & !is.na(day) & day >= -719162 & day <= 2932896
    text[dated] <- format(structure(day[dated], class = "Date"))
  }
  odd <- which(runif(n) < runif(1, 0, 0.2))
  text[odd] <- vapply(text[odd], function(s) {
    sample(c(random_label(), substr(s, 2L, nchar(s)), paste0(s, "1"), paste0(s, " "),
             sub("[0-9]{2}$", sample(c("00", "53", "54", "5"), 1), s), "", "99999999-W01",
             "+100000000-W01", "-0001-W52", "2021-W53", "2021W53", "2024-02-30", "2024-13-01"), 1)
  }, "", USE.NAMES = FALSE)
  text
}

# A reading is the reference's when its weeks, or its first bad element,
# problem, and for a week its year lacks the year and its weeks, are; and
# the near miss it names for malformed text, if any, reads as it says.
same_reading <- function(x, f, layout) {
  function(got, want) {
    if (!identical(got[names(want)], want)) return(FALSE)
    hint <- got[c("hint", "hint_layout", "hint_week")]
    if (identical(hint, list(hint = 0L, hint_layout = NA_character_, hint_week = NA_integer_)))
      return(TRUE)
    if (!identical(got$problem, 1L) || !got$hint %in% 1:3 || is.na(got$hint_week) ||
        (got$hint == 1L) != is.na(got$hint_layout) || (got$hint == 1L && is.null(layout)))
      return(FALSE)
    is.null(reference$ref_hint_fault(x[[got$position]], f, got$hint, got$hint_layout, got$hint_week))
  }
}

# --- date-times -------------------------------------------------------------------
# The calendar day of an instant, `seconds` since 1970-01-01 00:00 UTC, is
# floor(floor(seconds) / 86400) in UTC: whole seconds first, as POSIXlt
# counts them.

ref_utc_day <- function(seconds) floor(floor(seconds) / 86400)

# Instants as the R layer passes them: near today, over the years Dates
# reach and at the ends of the weeks' range (about 1.5e10 days), to the
# second or finer; NA, NaN and infinities among them.
draw_seconds <- function(n) {
  v <- switch(sample(4, 1),
              1.7e9 + runif(n, -1e9, 1e9),
              round(1.7e9 + runif(n, -1e9, 1e9)),
              random_doubles(n) * 86400,
              sample(c(-1, 1), n, TRUE) * (15032385529 + runif(n, -20, 20)) * 86400)
  odd <- runif(n) < 0.05
  v[odd] <- sample(c(NA, NaN, Inf, -Inf, -0.5, 86399.5, -86400, 0), sum(odd), TRUE)
  v
}

# Whether `seconds` are what the date-time routines take: doubles, as the
# R layer makes them.
seconds_failure <- function(seconds) {
  if (typeof(seconds) != "double") fails_with(messages$seconds_not_double)
}

# The fields of a POSIXlt as R makes them (day of the month, month from 0,
# year from 1900), and now and then out of their ranges, as a POSIXlt
# edited by hand holds them; R's conversion to Date carries them over.
draw_posixlt_field <- function(n, typical, odd) {
  v <- sample(typical, n, TRUE)
  hit <- runif(n) < runif(1, 0, 0.3)
  v[hit] <- sample(c(odd, NA, 2147483647L, -2147483647L), sum(hit), TRUE)
  as.integer(v)
}

# Day number of day `d` of month `m` (1 to 12) of year `y`.
ref_civil_day <- function(y, m, d) {
  month_starts <- c(0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334)
  reference$ref_new_year(y) + month_starts[m] + (m > 2 & reference$ref_is_leap(y)) + d - 1
}

# --- zone tables -------------------------------------------------------------------
# A zone's offsets as zones.R learns them: list(first_day, day_kinds,
# kinds). UTC day first_day + d (d from 0) is of kind k, bytes 2d + 1 and
# 2d + 2 of day_kinds, low byte first; kind k (from 0) is kinds[3k + 1:3]:
# the second of the day at which the offset changes (86400 for none, -1 for
# a day the table leaves to the R layer), the offset (seconds ahead of UTC)
# before it and the offset from it on.

zone_day_kinds <- function(bytes) {
  b <- matrix(as.integer(bytes), nrow = 2)
  b[1, ] + 256L * b[2, ]
}

# A table as zones.R makes one: learnt from a zone with many changes, or
# made up, with offsets that run on from day to day, changing now and then
# within a day (by an hour, or by most of a day, as Samoa's did), now and
# then at a UTC midnight; days left to the R layer here and there; a span
# near 1970, or at the ends of what a table takes.
draw_zone_table <- function() {
  days <- sample(c(0:5, 3:60, 400), 1)
  if (runif(1) < 0.3) {
    zone <- sample(c("America/New_York", "Pacific/Apia", "Europe/London", "Australia/Lord_Howe",
                     "Asia/Kathmandu", "America/St_Johns", "Africa/Casablanca", "Europe/Moscow",
                     "Pacific/Kiritimati", "America/Sao_Paulo"), 1)
    from <- sample(c(-25567:47482, 15300:15340), 1)
    learnt <- ns$learn_zone(zone, from, from + days)
    if (!is.null(learnt)) return(learnt)
  }
  first_day <- sample(c(sample(-62091:84005, 1), -99999990, 99999990 - days), 1, prob = c(8, 1, 1))
  offsets <- c(seq(-43200, 50400, 900), -86399, 86399, 0, 3600, 7200)
  offset <- sample(offsets, 1)
  p_change <- runif(1)
  kinds <- matrix(0, nrow = 3, ncol = days)
  for (d in seq_len(days)) {
    if (runif(1) < 0.05) offset <- sample(offsets, 1)
    after <- if (runif(1) < p_change) sample(offsets, 1) else offset
    change <- if (after != offset) sample(c(sample.int(86400, 1) - 1, 0, 3600, 86399), 1) else 86400
    if (runif(1) < 0.03) change <- -1
    kinds[, d] <- c(change, offset, after)
    offset <- after
  }
  key <- paste(kinds[1, ], kinds[2, ], kinds[3, ])
  distinct <- unique(key)
  number <- match(key, distinct) - 1L
  list(first_day = as.double(first_day), day_kinds = as.raw(rbind(number %% 256L, number %/% 256L)),
       kinds = as.integer(kinds[, match(distinct, key)]))
}

# The table, mostly; now and then one the R layer never makes.
spoil_zone <- function(zone) {
  if (runif(1) > 0.05) return(zone)
  wrong <- sample(8, 1)
  switch(wrong,
         zone[1:2],
         NULL,
         { zone$first_day <- sample(list(1L, NA_real_, 0.5, 1e8, c(1, 2), Inf), 1)[[1]]; zone },
         { zone$day_kinds <- sample(list(as.raw(1), as.integer(zone$day_kinds)), 1)[[1]]; zone },
         { zone$kinds <- sample(list(zone$kinds[-1], as.double(zone$kinds)), 1)[[1]]; zone },
         {
           zone$kinds[sample.int(max(length(zone$kinds), 1), 1)] <-
             sample(c(NA, 86400L, -86400L, 86401L, -2L), 1)
           zone
         },
         { zone$day_kinds[sample.int(max(length(zone$day_kinds), 1), 1)] <- as.raw(255); zone },
         as.pairlist(zone))
}

# The routines' own checks of a table: NULL when it passes.
zone_failure <- function(zone) {
  if (typeof(zone) != "list" || length(zone) != 3L) return(fails_with(messages$zone_list))
  first <- zone[[1]]
  kinds <- zone[[3]]
  if (typeof(first) != "double" || length(first) != 1L || typeof(zone[[2]]) != "raw" ||
      length(zone[[2]]) %% 2L != 0L || typeof(kinds) != "integer" || length(kinds) %% 3L != 0L)
    return(fails_with(messages$zone_types))
  if (!isTRUE(abs(first) < 1e8 && first == floor(first))) return(fails_with(messages$zone_start))
  kinds <- matrix(kinds, nrow = 3)
  change <- kinds[1, ]
  if (anyNA(kinds) || any(change < -1L | change > 86400L) || any(abs(kinds[2:3, ]) >= 86400L))
    return(fails_with(messages$zone_range))
  numbers <- zone_day_kinds(zone[[2]])
  if (length(numbers) && max(numbers) >= length(change)) return(fails_with(messages$zone_lacks))
  NULL
}

# The positions of the elements a routine could not answer, as the
# attribute "unresolved" of its value.
with_unresolved <- function(value, unresolved) {
  if (length(unresolved)) attr(value, "unresolved") <- as.double(unresolved)
  value
}

# The local day of an instant is floor((floor(s) + offset) / 86400), the
# offset the one in force at floor(s); instants outside the table's span or
# on a day it leaves to the R layer are unresolved.
ref_zoned_weeks <- function(seconds, zone, f) {
  first <- zone[[1]] * 86400
  numbers <- zone_day_kinds(zone[[2]])
  kinds <- matrix(zone[[3]], nrow = 3)
  inside <- !is.na(seconds) & seconds >= first & seconds < first + 86400 * length(numbers)
  t <- floor(ifelse(inside, seconds, first))
  d <- floor((t - first) / 86400)
  kind <- kinds[, numbers[d + 1] + 1L, drop = FALSE]
  resolved <- inside & kind[1, ] != -1
  offset <- ifelse(t - first - 86400 * d < kind[1, ], kind[2, ], kind[3, ])
  local <- ifelse(resolved, floor((t + offset) / 86400), NA)
  with_unresolved(reference$ref_week_from_double(local, f), which(is.finite(seconds) & !resolved))
}

# The first instant of a local day: the one at which the clocks show its
# midnight, t + offset = 86400 * day, the earlier where they show it twice;
# where a change of offset within a UTC day jumps past it, the change
# (unless it jumps past the whole day). A day is unresolved unless the
# table describes the UTC days before, of and after it: only those hold
# such instants, offsets being less than a day. A change at a UTC midnight
# (one day's last offset not the next's first) is none the table names: a
# midnight it skips is unresolved too.
ref_zoned_midnight <- function(day, zone) {
  numbers <- zone_day_kinds(zone[[2]])
  kinds <- matrix(zone[[3]], nrow = 3)
  d <- day - zone[[1]]
  if (!isTRUE(d >= 1 && d + 2 <= length(numbers) && day == floor(day))) return(NA_real_)
  midnight <- 86400 * day
  found <- Inf
  for (u in (d - 1):(d + 1)) {
    kind <- kinds[, numbers[[u + 1]] + 1L]
    if (kind[[1]] == -1) return(NA_real_)
    start <- 86400 * (zone[[1]] + u)
    change <- start + kind[[1]]
    pieces <- list(c(start, change, kind[[2]]), c(change, start + 86400, kind[[3]]))
    for (p in pieces) {
      if (p[[1]] < p[[2]] && p[[1]] + p[[3]] <= midnight && midnight < p[[2]] + p[[3]])
        found <- min(found, midnight - p[[3]])
    }
    if (kind[[1]] < 86400 && change + kind[[2]] <= midnight && midnight < change + kind[[3]] &&
        change + kind[[3]] < midnight + 86400)
      found <- min(found, change)
  }
  if (is.finite(found)) found else NA_real_
}

# Instants in and near a table's span: whole, or fractional, seconds
# anywhere in it, and next to its changes.
draw_zoned_seconds <- function(n, zone) {
  days <- length(zone$day_kinds) %/% 2
  v <- (zone$first_day + runif(n, -1, days + 1)) * 86400
  if (runif(1) < 0.5) v <- floor(v)
  change <- zone$kinds[3L * zone_day_kinds(zone$day_kinds) + 1L]
  at <- (zone$first_day + seq_len(days) - 1) * 86400 + change
  at <- at[change >= 0 & change < 86400]
  near <- runif(n) < 0.3
  if (length(at)) {
    v[near] <- sample(at, sum(near), TRUE) + sample(c(-1, -0.5, 0, 0, 0.5, 1), sum(near), TRUE)
  }
  odd <- runif(n) < 0.05
  v[odd] <- sample(c(NA, NaN, Inf, -Inf, zone[[1]] * 86400, (zone[[1]] + days) * 86400), sum(odd), TRUE)
  v
}

# --- the groups of rows --------------------------------------------------------

# Columns of `n` rows drawn from a few values each (with NA, NaN, -0 and
# the like among them), so that rows share groups; now and then sorted, so
# that groups come in runs, or of many values, so that the routine's table
# grows. Now and then a column the R layer never passes: of another
# length, or of a type it can't compare.
draw_group_columns <- function() {
  n <- random_length()
  width <- sample(c(1:3, 1:3, 8), 1)
  columns <- lapply(seq_len(width), function(i) {
    values <- random_vector(sample(c(1:6, 1000), 1))
    if (!is.atomic(values) || is.complex(values) || is.raw(values) || !length(values)) {
      values <- mostly(function() random_ints(3), list(values))
    }
    if (length(values)) values[sample.int(length(values), n, replace = TRUE)] else values
  })
  sortable <- Filter(function(column) typeof(column) %in% c("logical", "integer", "double", "character") &&
                       length(column) == n, columns)
  if (n > 1L && length(sortable) && runif(1) < 0.3) {
    sorted <- do.call(order, unname(sortable))
    columns <- lapply(columns, function(column) if (length(column) == n) column[sorted] else column)
  }
  if (runif(1) < 0.03) columns[[sample.int(width, 1)]] <- random_vector(n + 1L)
  columns <- lapply(columns, random_class)
  mostly(function() columns, list(list(), columns[[1]], NULL, as.pairlist(columns)))
}

# Each row's group, groups numbered as they first appear, and their first
# rows: the rows told apart by match() column by column (NA and NaN apart,
# -0 as 0, text by its characters).
group_ids_ref <- function(columns) {
  codes <- lapply(columns, function(column) {
    column <- plain(column)
    match(column, column)
  })
  key <- do.call(paste, c(codes, sep = "\r"))
  list(code = match(key, unique(key)), rows = which(!duplicated(key)))
}

# --- week numbers written by other software -----------------------------------
# Day numbers count from 1970-01-01, a Thursday; weekday 1 is Monday, 7
# Sunday. Three numberings of the weeks that start on weekday f:
# 0, whole weeks: week 1 is the one whose fourth day is on or after 1 January
#   (it starts from 29 December on), and the year's weeks run to the week
#   before the next year's week 1;
# 1, Excel's WEEKNUM(): week 1 holds 1 January, each week cut to the
#   calendar year;
# 2, strftime's %U / %W: week 1 starts on the year's first weekday f, the
#   days before it are week 0, each week cut at 31 December.

ref_weekday <- function(day) (day + 3) %% 7 + 1
# The first day on or after `day` that is weekday f.
ref_next_weekday <- function(day, f) day + (f - ref_weekday(day)) %% 7

# list(first, last) day of week `number` of `year` (doubles; NA where the
# numbering has no such week), any magnitude.
ref_number_days <- function(system, year, number, f) {
  jan1 <- reference$ref_new_year(year)
  dec31 <- reference$ref_new_year(year + 1) - 1
  if (system == 0L) {
    week1 <- ref_next_weekday(jan1 - 3, f)
    weeks <- (ref_next_weekday(dec31 + 1 - 3, f) - week1) / 7
    first <- week1 + 7 * (number - 1)
    last <- first + 6
    ok <- number >= 1 & number <= weeks
  } else if (system == 1L) {
    holding_jan1 <- jan1 - (ref_weekday(jan1) - f) %% 7
    first <- pmax(holding_jan1 + 7 * (number - 1), jan1)
    last <- pmin(holding_jan1 + 7 * (number - 1) + 6, dec31)
    ok <- number >= 1 & first <= last
  } else {
    week1 <- ref_next_weekday(jan1, f)
    first <- ifelse(number == 0, jan1, week1 + 7 * (number - 1))
    last <- ifelse(number == 0, week1 - 1, pmin(week1 + 7 * (number - 1) + 6, dec31))
    ok <- number >= 0 & first <= last
  }
  list(first = ifelse(ok, first, NA), last = ifelse(ok, last, NA))
}

# Years and week numbers, recycled to n, as the routines read them: years
# beyond year_limit and week numbers beyond 1000 are no week of any
# numbering (`in_range` FALSE); a fraction or an infinity in either is
# problem 4, the year's first.
ref_year_numbers <- function(year, number, n) {
  years <- read_whole(year, n, year_limit)
  numbers <- read_whole(number, n, 1000)
  problem <- ifelse(years$problem == 4L, 4L, ifelse(numbers$problem == 4L, 4L, 0L))
  list(year = years$value, number = numbers$value, problem = problem,
       known = !years$missing & !numbers$missing,
       in_range = years$problem != 3L & numbers$problem != 3L)
}

# A checked result that stops at the first nonzero problem.
checked_value <- function(value, problem) {
  bad <- which(problem != 0L)
  if (length(bad)) {
    return(returns(list(value = NULL, position = as.double(bad[[1]]),
                        problem = as.integer(problem[[bad[[1]]]]))))
  }
  returns(list(value = value, position = 0, problem = 0L))
}

# Week numbers as the R layer passes them, mostly: years near today, at
# the ends of the Date range and beyond; week numbers around 0 to 54.
draw_years <- function(n) {
  random_whole_numbers(n, c(1800:2200, 5881578:5881583, -5877643:-5877638, 0, -1, 9999, 10000))
}
draw_numbers <- function(n) random_whole_numbers(n, c(-1:55, 0:2, 52:54))
draw_numbering <- function() mostly(function() sample(0:2, 1), c(bad_scalars, list(-1L, 3L)))

# A label of the forms the reader takes, or near them.
random_label <- function() {
  year <- sprintf("%04d", sample(c(0:30, 1990:2030, 9990:9999), 1))
  week <- sample(c(sprintf("%02d", sample(0:99, 1)), as.character(sample(0:9, 1)), "", "123"), 1)
  pieces <- c(sample(c("", " ", "  "), 1, prob = c(8, 1, 1)), year,
              sample(c("", "-", "/", " ", "W", "w", "-W", " w", "/W", "--", "W-", "\t"), 1), week,
              sample(c("", " ", "  ", "x", "\n", "1", "\u00e9"), 1, prob = c(10, 1, 1, 1, 1, 1, 1)))
  label <- paste(pieces, collapse = "")
  if (runif(1) < 0.05) label <- substr(label, 1, sample(0:nchar(label), 1))
  label
}

# Labels: mostly ones that read, so that the reader goes past the first.
random_labels <- function(n) {
  labels <- vapply(seq_len(n), function(i) random_label(), "")
  good <- runif(n) < runif(1, 0.5, 1)
  labels[good] <- sprintf("%04d%s%02d", sample(1990:2030, sum(good), TRUE),
                          sample(c("-W", "W", "-", "/", " ", ""), sum(good), TRUE),
                          sample(1:53, sum(good), TRUE))
  labels[runif(n) < 0.05] <- NA
  labels
}

# --- the season tables ---------------------------------------------------------

# Rows of `values` summarised as the routine describes: NA and NaN left
# out, then n, mean, median, min, max and type-7 quantiles.
ref_row_summaries <- function(values, rows, probs) {
  width <- if (rows == 0) 0L else length(values) %/% rows
  m <- matrix(values, nrow = rows, ncol = width)
  out <- matrix(NA_real_, nrow = rows, ncol = 5L + length(probs))
  for (i in seq_len(rows)) {
    x <- m[i, ]
    x <- x[!is.nan(x) & !is.na(x)]
    out[i, 1L] <- length(x)
    if (!length(x)) next
    out[i, 2L] <- mean(x)
    out[i, 3:5] <- c(stats::quantile(x, 0.5, names = FALSE), min(x), max(x))
    out[i, 5L + seq_along(probs)] <- stats::quantile(x, probs, names = FALSE)
  }
  out
}

# The routine sums each row in column order and interpolates quantiles as
# v[j] + h * (v[j + 1] - v[j]); mean() sums in extended precision and
# quantile() takes (1 - h) * v[j] + h * v[j + 1]. Each rounds a few times
# within the row's magnitude, so the two agree within 1e-12 of the largest
# value of the row, not to the bit; counts, minima, maxima, missing and
# infinite cells agree exactly.
same_summaries <- function(values, rows) {
  scale <- if (rows == 0) numeric() else {
    m <- abs(matrix(values, nrow = rows))
    m[!is.finite(m)] <- 0
    if (ncol(m)) apply(m, 1L, max) else numeric(rows)
  }
  function(got, want) {
    if (!is.double(got) || !identical(dim(got), dim(want))) return(FALSE)
    if (!identical(is.na(got), is.na(want)) || !identical(is.nan(got), is.nan(want))) return(FALSE)
    if (!identical(got[, c(1L, 4L, 5L)], want[, c(1L, 4L, 5L)])) return(FALSE)
    finite <- is.finite(want)
    if (!identical(finite, is.finite(got)) || !identical(got[!finite], want[!finite])) return(FALSE)
    tolerance <- 1e-12 * matrix(scale, nrow = nrow(want), ncol = ncol(want))
    all(abs(got - want)[finite] <= tolerance[finite])
  }
}

# Values of earlier seasons as season_baseline() passes them: counts, with
# gaps, and now and then infinities and NaN.
random_band <- function(n) {
  v <- switch(sample(3, 1), as.double(sample(0:50, n, TRUE)), runif(n, -1e6, 1e6),
              as.double(sample(c(0, 1, 2), n, TRUE)))
  v[runif(n) < runif(1, 0, 0.4)] <- NA
  odd <- runif(n) < 0.03
  v[odd] <- sample(c(Inf, -Inf, NaN, 1e300, -1e300, 5e-324), sum(odd), TRUE)
  v
}

# --- counts moved between kinds of week ------------------------------------------
# Each row's count is spread over the days of its period (a week of the
# source grid, or a run of days): a target week gets count * w(shared days)
# / w(all the period's days), where w is the days' number, or the sum of
# their weekdays' weights in the profile (an even spread when those are
# all 0). A group's cells are the target weeks its periods touch, in order,
# then one cell (week NA) for the counts of its missing periods.
#
# The reference adds the shares of a cell in the order the routine reads
# the rows (`order`, or as they are), and weighs a span as its whole weeks
# times the week's weight (its seven weights added Monday first) plus its
# other days' weights, day by day: the double arithmetic the rules name,
# step for step, so shares and totals are compared exactly, and so are the
# whole counts that the largest remainder (of remainders equal to 1e-9,
# the earlier week's first) makes of them. (That holds where neither R nor
# the compiler fuses a multiply and an add, as on x86-64's defaults; a
# fused build would want a tolerance for whole = FALSE.)

rebin_messages <- list(
  wrong_type = "INTERNAL ERROR: rebin_counts called with arguments of the wrong type.",
  weekday = "INTERNAL ERROR: rebin_counts called with an unknown weekday.",
  unequal = "INTERNAL ERROR: rebin_counts called with columns of unequal lengths.",
  profile = "INTERNAL ERROR: rebin_counts called with a profile of other than 7 weights.",
  groups = "INTERNAL ERROR: rebin_counts called with group codes out of range.",
  weight = "INTERNAL ERROR: rebin_counts called with a weight that is not a number >= 0.",
  weeks = "INTERNAL ERROR: rebin_counts given weeks that are not integers.",
  first = "INTERNAL ERROR: rebin_counts given first days that are not numbers.",
  last = "INTERNAL ERROR: rebin_counts given last days that are not numbers.",
  counts = "INTERNAL ERROR: rebin_counts given counts that are not numbers.",
  order = "INTERNAL ERROR: rebin_counts given an order that is not numbers.",
  unordered = "INTERNAL ERROR: rebin_counts given an order the rows are not in."
)

# Left to right from 0, as a running sum.
running_sum <- function(v) Reduce(`+`, v, 0)

# The weight of days a..b (a <= b, vectors).
ref_span_weight <- function(a, b, profile, week_total) {
  days <- b - a + 1
  if (is.null(profile)) return(days)
  weeks <- floor(days / 7)
  weight <- weeks * week_total
  for (k in 0:5) {
    more <- days - 7 * weeks > k
    weight[more] <- weight[more] + profile[ref_weekday(a[more] + 7 * weeks[more] + k)]
  }
  weight
}

ref_nearest_whole <- function(v) ifelse(abs(v) < 2^52, floor(v + 0.5), v)

# Whole numbers for a group's cells that keep `total`.
ref_round_keeping <- function(v, total) {
  known <- !is.na(v)
  x <- v[known]
  whole <- ref_nearest_whole(x)
  x <- ifelse(abs(x - whole) <= 1e-9 * pmax(1, abs(x)), whole, x)
  key <- ref_nearest_whole((x - floor(x)) * 1e9)
  units <- min(max(total - sum(floor(x)), 0), length(x))
  extra <- trunc(units)
  # The `extra` largest remainders, the earlier week first among equal ones.
  up <- order(-key, seq_along(key))[seq_len(extra)]
  x <- floor(x)
  x[up] <- x[up] + 1
  v[known] <- x
  v
}

# Why each row can't be moved (0: it can), as the routine reads it.
ref_rebin_rows <- function(from, to, source_firstday, count, whole, target_firstday) {
  if (source_firstday != 0L) {
    w <- as.double(from)
    known <- !is.na(w)
    a <- 7 * w + source_firstday - 4
    why <- integer(length(w))
  } else {
    read_days <- function(v) {
      v <- as.double(v)
      day <- floor(v)
      known <- is.finite(v)
      list(day = day, known = known,
           why = ifelse(is.infinite(v) | (known & !(abs(day) < 1.5e10)), 5L, 0L))
    }
    first <- read_days(from)
    last <- read_days(to)
    why <- ifelse(first$why != 0L, first$why, last$why)
    why[why == 0L & first$known != last$known] <- 2L
    known <- first$known & last$known
    why[why == 0L & known & first$day > last$day] <- 1L
    a <- first$day
  }
  b <- if (source_firstday != 0L) a + 6 else floor(as.double(to))
  # A week at an end of the range whose days reach a target week beyond it.
  shift <- target_firstday - 4
  beyond <- known & why == 0L & (floor((a - shift) / 7) < -2147483647 | floor((b - shift) / 7) > 2147483647)
  why[beyond] <- 5L
  v <- as.double(count)
  v[is.na(v)] <- NA_real_
  count_why <- ifelse(is.infinite(v), 3L, ifelse(whole & !is.na(v) & v != trunc(v), 4L, 0L))
  why[why == 0L] <- count_why[why == 0L]
  list(a = a, b = b, known = known, count = v, why = why)
}

# Whether the rows, read in `visit` order, come by group, then first day,
# each group's missing periods last.
ref_rows_in_order <- function(group, known, a, visit) {
  g <- group[visit]
  if (is.unsorted(g)) return(FALSE)
  for (run in split(visit, g)) {
    k <- known[run]
    if (any(k[-1L] & !k[-length(k)])) return(FALSE)
    if (is.unsorted(a[run][k])) return(FALSE)
  }
  TRUE
}

ref_rebin <- function(group, group_count, rows, profile, target_firstday, whole, order, integer_counts) {
  n <- length(group)
  visit <- if (is.null(order)) seq_len(n) else as.integer(order)
  shift <- target_firstday - 4
  week_of <- function(day) floor((day - shift) / 7)
  in_order <- ref_rows_in_order(group, rows$known, rows$a, visit)
  if (!in_order) {
    if (!is.null(order)) return(fails_with(rebin_messages$unordered))
    k <- rows$known
    span <- 0
    for (g in unique(group[k])) {
      span <- span + max(week_of(rows$b[k & group == g])) - min(week_of(rows$a[k & group == g])) + 1
    }
    if (span > 2 * n + 4096) {
      return(returns(list(value = NULL, sorted = FALSE, position = 0, problem = 0L)))
    }
  }
  week_total <- if (is.null(profile)) 7 else running_sum(profile)
  # Each known row's shares, week by week, in the order the rows are read.
  placed <- visit[rows$known[visit]]
  a <- rows$a[placed]
  b <- rows$b[placed]
  weeks <- week_of(b) - week_of(a) + 1
  pair <- rep(seq_along(placed), weeks)
  week <- week_of(a)[pair] + sequence(weeks) - 1
  start <- 7 * week + shift
  s <- pmax(a[pair], start)
  e <- pmin(b[pair], start + 6)
  total <- ref_span_weight(a, b, profile, week_total)
  even <- !(total > 0)
  total[even] <- (b - a + 1)[even]
  part <- ref_span_weight(s, e, profile, week_total)
  if (any(even[pair])) part[even[pair]] <- (e - s + 1)[even[pair]]
  share <- rows$count[placed][pair] * part / total[pair]
  bits <- 2^(e - start + 1) - 2^(s - start)
  cell_group <- group[placed][pair]
  cell_key <- cell_group * 2^34 + (week + 2^33)
  keys <- sort(unique(cell_key))
  cell <- match(cell_key, keys)
  cells <- data.frame(group = (keys - (keys %% 2^34)) / 2^34, week = keys %% 2^34 - 2^33)
  shares <- split(share, cell)
  cells$n <- unname(vapply(shares, function(v) if (anyNA(v)) NA_real_ else running_sum(v), 0))
  cells$days <- unname(vapply(split(bits, cell), function(v) {
    sum(as.logical(intToBits(Reduce(bitwOr, as.integer(v)))))
  }, 0))
  if (!nrow(cells)) cells <- data.frame(group = numeric(), week = numeric(), n = numeric(), days = numeric())
  # Per group: whole counts keep its total; then the cell of its missing
  # periods.
  out <- cells[0, ]
  for (g in seq_len(group_count)) {
    mine <- cells[cells$group == g, , drop = FALSE]
    read <- visit[group[visit] == g]
    placed_counts <- rows$count[read][rows$known[read]]
    if (whole && nrow(mine)) {
      total_g <- if (anyNA(placed_counts)) round(sum(mine$n[!is.na(mine$n)])) else
        running_sum(placed_counts)
      mine$n <- ref_round_keeping(mine$n, total_g)
    }
    lost <- rows$count[read][!rows$known[read]]
    if (length(lost)) {
      mine <- rbind(mine, data.frame(group = g, week = NA, n = if (anyNA(lost)) NA_real_ else running_sum(lost),
                                     days = NA))
    }
    out <- rbind(out, mine)
  }
  per_group <- tabulate(out$group, group_count)
  values <- out$n
  if (whole && integer_counts && all(is.na(values) | abs(values) <= 2147483647)) values <- as.integer(values)
  returns(list(value = list(per_group = per_group, week = as.integer(out$week), n = values,
                            days = as.integer(out$days)),
               sorted = TRUE, position = 0, problem = 0L))
}

# Rows as rebin_weeks() passes them: group codes, weeks of a source grid
# (near each other, or spread so far that the rows want sorting) or runs of
# days, counts.
draw_rebin <- function() {
  n <- sample(c(0:12, random_length()), 1)
  group_count <- sample(c(1L, 1L, 2L, 3L, 5L), 1)
  group <- sample.int(group_count, n, replace = TRUE)
  source_firstday <- sample(0:7, 1)
  spread <- sample(c(20, 20, 20, 2e5), 1)
  centre <- sample(c(sample(-3e5:3e5, 1), 2147483647 - 30, -2147483647 + 30), 1, prob = c(8, 1, 1))
  centre <- max(min(centre, 2147483647 - spread), -2147483647 + spread)
  weeks <- centre + sample(-spread:spread, n, replace = TRUE)
  if (source_firstday != 0L) {
    from <- as.integer(weeks)
    from[runif(n) < 0.05] <- NA
    # The ends of the range, whose days some grids cannot reach.
    ends <- runif(n) < 0.01
    from[ends] <- sample(c(2147483647L, -2147483647L), sum(ends), replace = TRUE)
    to <- NULL
  } else {
    first <- 7 * weeks + sample(0:6, n, replace = TRUE) + if (runif(1) < 0.3) runif(n) else 0
    first[abs(first) > 1.4e10] <- 0
    last <- first + sample(c(0:10, 0:60, 6), n, replace = TRUE)
    gone <- runif(n) < 0.05
    first[gone] <- last[gone] <- NA
    odd <- runif(n) < 0.01
    first[odd] <- sample(c(NA, Inf, -Inf, 2e10, NaN), sum(odd), replace = TRUE)
    odd <- runif(n) < 0.005
    last[odd] <- first[odd] - 1
    if (runif(1) < 0.2) {
      first <- suppressWarnings(as.integer(floor(first)))
      last <- suppressWarnings(as.integer(floor(last)))
    }
    from <- first
    to <- last
  }
  whole <- runif(1) < 0.5
  count <- switch(sample(3, 1),
                  sample(0:1000, n, replace = TRUE),
                  as.double(sample(c(0:20, 1e6:1000010, -5:5), n, replace = TRUE)),
                  if (whole && runif(1) < 0.8) as.double(sample(0:50, n, TRUE)) else runif(n, 0, 100))
  count[runif(n) < 0.03] <- NA
  if (is.double(count) && runif(1) < 0.05) count[sample.int(max(n, 1), 1)] <- Inf
  profile <- if (runif(1) < 0.5) NULL else {
    p <- sample(list(runif(7), c(3, 3, 3, 3, 3, 1, 0), c(1, 0, 0, 0, 0, 0, 0), rep(0, 7),
                     sample(c(0, 1), 7, TRUE)), 1)[[1]]
    as.double(p)
  }
  if (runif(1) < 0.6) {
    sorted <- order(group, if (source_firstday != 0L) from else floor(from), method = "radix")
    group <- group[sorted]
    from <- from[sorted]
    if (!is.null(to)) to <- to[sorted]
    count <- count[sorted]
  }
  order <- if (runif(1) < 0.3) {
    order(group, from, method = "radix")
  } else if (runif(1) < 0.03) sample.int(n) else NULL
  args <- list(group = group, group_count = group_count, from = from, to = to,
               source_firstday = source_firstday, count = count, profile = profile,
               target_firstday = sample(1:7, 1), whole = whole, order = order)
  # Now and then an argument the R layer never passes.
  if (runif(1) < 0.05) {
    # Not `order`, whose positions the routine takes on trust.
    wrong <- sample(setdiff(names(args), "order"), 1)
    args[wrong] <- list(sample(list(NULL, 1.5, NA_integer_, 0L, 8L, "1", c(1L, 2L), NA, -1L,
                                    rep(1, 7), c(-1, 1, 1, 1, 1, 1, 1), c(NaN, 1, 1, 1, 1, 1, 1)), 1)[[1]])
  }
  args
}

# The checks the routine makes before it reads a row, in its order: NULL
# when they pass.
rebin_argument_failure <- function(group, group_count, from, to, source_firstday, count, profile,
                                   target_firstday, whole, order) {
  scalar <- function(v, type) typeof(v) == type && length(v) == 1L
  if (typeof(group) != "integer" || !scalar(group_count, "integer") ||
      !scalar(source_firstday, "integer") || !scalar(target_firstday, "integer") || !scalar(whole, "logical"))
    return(fails_with(rebin_messages$wrong_type))
  if (is.na(source_firstday) || source_firstday < 0L || source_firstday > 7L || is.na(target_firstday) ||
      target_firstday < 1L || target_firstday > 7L)
    return(fails_with(rebin_messages$weekday))
  n <- length(group)
  # R itself refuses the length of NULL.
  if (is.null(from) || is.null(count) || (source_firstday == 0L && is.null(to))) return(fails())
  if (length(from) != n || length(count) != n || (source_firstday == 0L && length(to) != n) ||
      (!is.null(order) && length(order) != n))
    return(fails_with(rebin_messages$unequal))
  if (!is.null(profile) && (typeof(profile) != "double" || length(profile) != 7L))
    return(fails_with(rebin_messages$profile))
  most <- if (is.na(group_count)) -2147483648 else group_count
  if (any(is.na(group) | group < 1L | group > most)) return(fails_with(rebin_messages$groups))
  if (!is.null(profile) && any(!(profile >= 0) | !is.finite(profile)))
    return(fails_with(rebin_messages$weight))
  numbers <- function(v) typeof(v) %in% c("integer", "double")
  if (source_firstday != 0L) {
    if (typeof(from) != "integer") return(fails_with(rebin_messages$weeks))
  } else {
    if (!numbers(from)) return(fails_with(rebin_messages$first))
    if (!numbers(to)) return(fails_with(rebin_messages$last))
  }
  if (!numbers(count)) return(fails_with(rebin_messages$counts))
  if (!is.null(order) && !numbers(order)) return(fails_with(rebin_messages$order))
  # R refuses a vector of negative length for the groups' tallies.
  if (is.na(group_count) || group_count < 0L) return(fails())
  NULL
}

# --- the table ---------------------------------------------------------------

fuzz_routines <- list(
  as_grouped_week_from_date = list(
    weight = 5,
    draw = function() list(x = random_object(), type = random_type(), firstday = random_firstday()),
    expect = expected_date_weeks),

  as_date_from_isoweek = list(
    weight = 1.5,
    draw = function() list(x = random_object()),
    expect = function(x) expected_week_start(x, 1L)),

  as_date_from_epiweek = list(
    weight = 1.5,
    draw = function() list(x = random_object()),
    expect = function(x) expected_week_start(x, 7L)),

  as_date_from_yearweek = list(
    weight = 1.5,
    draw = function() list(x = random_object(), firstday = random_firstday()),
    expect = function(x, firstday) {
      f <- read_firstday(firstday)
      if (is.null(f)) return(fails_with(messages$empty_yearweek_firstday))
      if (is.character(f)) return(fails())
      if (is.na(f)) return(fails_with(messages$bad_firstday))
      expected_week_start(x, f)
    }),

  week_season_part = list(
    weight = 2,
    draw = function() {
      list(x = random_class(draw_weeks(random_length())), firstday = draw_firstday(),
           start = draw_start(), part = draw_part())
    },
    expect = function(x, firstday, start, part) {
      failed <- season_argument_failure(firstday, start)
      if (!is.null(failed)) return(failed)
      if (typeof(x) != "integer") return(fails_with(messages$non_integer_weeks))
      if (!one_integer_in(part, 0L, 2L)) return(fails_with(messages$no_part))
      returns(season_ref_part(plain(x), firstday, start, part))
    }),

  week_season_codes = list(
    weight = 1,
    draw = function() {
      list(x = random_class(draw_weeks(random_length())), firstday = draw_firstday(),
           start = draw_start())
    },
    expect = function(x, firstday, start) {
      failed <- season_argument_failure(firstday, start)
      if (!is.null(failed)) return(failed)
      if (typeof(x) != "integer") return(fails_with(messages$non_integer_weeks))
      seasons <- season_ref_part(plain(x), firstday, start, 0L)
      levels <- sort(unique(seasons[!is.na(seasons)]))
      returns(list(codes = match(seasons, levels), seasons = levels))
    }),

  make_season_weeks = list(
    weight = 2,
    draw = function() {
      n <- sample(c(0:20, random_length()), 1)
      list(season = mostly(function() random_whole_numbers(recycled(n), 1800:2200),
                           list("2020", TRUE, NULL, list(2020))),
           number = mostly(function() random_whole_numbers(recycled(n), c(1:53, 1:53, 0, 54)),
                           list("1", TRUE, NULL, list(1))),
           firstday = draw_firstday(), start = draw_start(), week53 = draw_week53(),
           length = mostly(function() as.double(n), list(NaN, -1, n, c(n, n), NA_real_, Inf, 1e300, 2^63)))
    },
    expect = function(season, number, firstday, start, week53, length) {
      failed <- season_argument_failure(firstday, start, week53)
      if (is.null(failed)) {
        failed <- made_arguments_failure(season, number, length, messages$no_length,
                                         messages$unrecycled_make)
      }
      if (!is.null(failed)) return(failed)
      read <- read_made(season, number, trunc(length))
      problem <- read$problem
      missing <- read$missing
      found <- season_ref_week(read$year, read$number, firstday, start, week53)
      week <- ifelse(missing, NA, found$week)
      problem[problem == 0L & !missing] <- found$problem[problem == 0L & !missing]
      checked_ref(week, problem)
    }),

  move_to_season = list(
    weight = 2,
    draw = function() {
      n <- random_length()
      relative <- mostly(function() runif(1) < 0.5, list(NA, 1L, c(TRUE, FALSE), logical(), "TRUE"))
      typical <- if (isTRUE(relative)) -3:3 else 1800:2200
      list(x = random_class(draw_weeks(n)), firstday = draw_firstday(), start = draw_start(),
           target = mostly(function() random_whole_numbers(recycled(n), typical), list("1", NULL)),
           relative = relative, week53 = draw_week53())
    },
    expect = function(x, firstday, start, target, relative, week53) {
      failed <- season_argument_failure(firstday, start, week53)
      if (!is.null(failed)) return(failed)
      if (typeof(x) != "integer") return(fails_with(messages$non_integer_weeks))
      failed <- whole_numbers_failure(target)
      if (!is.null(failed)) return(failed)
      if (typeof(relative) != "logical" || length(relative) != 1L || is.na(relative))
        return(fails_with(messages$no_flag))
      weeks <- plain(x)
      n <- length(weeks)
      if (length(target) != 1L && length(target) != n) return(fails_with(messages$unrecycled_move))
      targets <- read_whole(target, n, year_limit)
      missing <- targets$problem == 0L & (is.na(weeks) | targets$missing)
      parts <- season_ref_parts(weeks, firstday)
      to <- targets$value + if (relative) season_ref_of(parts, start) else 0
      go <- targets$problem == 0L & !missing
      found <- season_ref_week(ifelse(go, to, 2000), ifelse(go, parts$number, 1), firstday, start,
                               week53)
      problem <- ifelse(go, found$problem, targets$problem)
      checked_ref(ifelse(missing, NA, found$week), problem)
    }),

  week_days_covered = list(
    weight = 1,
    draw = function() {
      n <- random_length()
      weeks <- random_weeks(n)
      # Bounds within a few weeks of the weeks, times of day, and open
      # ends; never NA, which the R layer refuses.
      near <- c(weeks[!is.na(weeks)], 0L)
      bound <- function() {
        k <- recycled(n)
        days <- 7 * as.double(near[sample.int(length(near), k, replace = TRUE)]) +
          sample(-20:20, k, replace = TRUE) + runif(k)
        days[runif(k) < 0.1] <- sample(c(-Inf, Inf, 1e300, -1e300), 1)
        days
      }
      list(x = mostly(function() weeks, list(as.double(weeks), NULL, "1")),
           firstday = draw_firstday(), from = mostly(bound, list(1L, "1", NULL)),
           to = mostly(bound, list(1L, TRUE)))
    },
    expect = function(x, firstday, from, to) {
      failed <- season_argument_failure(firstday, 1L)
      if (!is.null(failed)) return(failed)
      if (typeof(x) != "integer" || typeof(from) != "double" || typeof(to) != "double")
        return(fails_with(messages$covered_types))
      n <- length(x)
      if (!length(from) %in% c(1L, n) || !length(to) %in% c(1L, n))
        return(fails_with(messages$covered_unrecycled))
      first <- 7 * as.double(plain(x)) + firstday - 4
      lo <- pmax(floor(rep_len(from, n)), first)
      hi <- pmin(floor(rep_len(to, n)), first + 6)
      returns(as.integer(ifelse(hi < lo, 0, hi - lo + 1)))
    }),

  group_ids = list(
    weight = 2,
    draw = function() list(columns = draw_group_columns()),
    expect = function(columns) {
      if (typeof(columns) != "list" || !length(columns)) return(fails_with(messages$no_columns))
      for (c in seq_along(columns)) {
        if (!typeof(columns[[c]]) %in% c("logical", "integer", "double", "character"))
          return(fails_with(messages$uncomparable))
        if (length(columns[[c]]) != length(columns[[1]])) return(fails_with(messages$unequal_columns))
      }
      returns(group_ids_ref(columns))
    }),

  days_of_week_numbers = list(
    weight = 1.5,
    draw = function() {
      n <- sample(c(0:20, random_length()), 1)
      list(year = mostly(function() draw_years(recycled(n)), list("2020", TRUE, NULL, list(2020))),
           number = mostly(function() draw_numbers(recycled(n)), list("1", TRUE, NULL)),
           system = draw_numbering(), firstday = draw_firstday())
    },
    expect = function(year, number, system, firstday) {
      failed <- season_argument_failure(firstday, 1L)
      if (!is.null(failed)) return(failed)
      if (!one_integer_in(system, 0L, 2L)) return(fails_with(messages$no_numbering))
      failed <- whole_numbers_failure(year)
      if (is.null(failed)) failed <- whole_numbers_failure(number)
      if (!is.null(failed)) return(failed)
      n <- if (length(year) == 1L) length(number) else length(year)
      if (!length(number) %in% c(1L, n)) return(fails_with(messages$unrecycled_numbers))
      read <- ref_year_numbers(year, number, n)
      days <- ref_number_days(system, read$year, read$number, firstday)
      keep <- function(day) as.integer(ifelse(read$known & read$in_range & reference$in_int32(day), day, NA))
      checked_value(list(first = keep(days$first), last = keep(days$last)), read$problem)
    }),

  count_week_conventions = list(
    weight = 1.5,
    draw = function() {
      n <- sample(c(0:20, random_length()), 1)
      table <- ns$convention_systems
      systems <- table$numbering
      firstdays <- table$firstday
      if (runif(1) < 0.3) {
        k <- sample(0:12, 1)
        systems <- sample(0:2, k, replace = TRUE)
        firstdays <- sample(1:7, k, replace = TRUE)
      }
      # Rows written in one convention, dates in or near their weeks.
      year <- draw_years(n)
      number <- draw_numbers(n)
      shown <- sample.int(max(length(systems), 1L), 1)
      plausible <- function(v, limit) ifelse(is.finite(v) & abs(v) <= limit, v, 1)
      days <- ref_number_days(if (length(systems)) systems[[shown]] else 0L,
                              plausible(as.double(year), 1e8), plausible(as.double(number), 1000),
                              if (length(firstdays)) firstdays[[shown]] else 1L)
      date <- ifelse(is.na(days$first), 7 * as.double(random_weeks(n)), days$first) +
        sample(c(-1:7, 0, 6), n, replace = TRUE)
      date[runif(n) < 0.05] <- sample(c(NA, NaN, Inf, -Inf, 5e10, -5e10), 1)
      if (runif(1) < 0.3) date <- date + runif(n)
      if (runif(1) < 0.2) date <- suppressWarnings(as.integer(date))
      args <- list(date = date, year = year, number = number, systems = systems, firstdays = firstdays)
      if (runif(1) < 0.05) {
        wrong <- sample(names(args), 1)
        args[wrong] <- list(sample(list(NULL, "1", 1:40, c(0L, 3L), c(NA, 1L), 1.5, integer(), 0L, 8L,
                                        list(1)), 1)[[1]])
      }
      args
    },
    expect = function(date, year, number, systems, firstdays) {
      if (typeof(systems) != "integer" || typeof(firstdays) != "integer" ||
          length(systems) != length(firstdays) || length(systems) > 32L)
        return(fails_with(messages$no_conventions))
      if (any(is.na(systems) | systems < 0L | systems > 2L | is.na(firstdays) | firstdays < 1L |
              firstdays > 7L))
        return(fails_with(messages$unknown_convention))
      if (!typeof(date) %in% c("integer", "double")) return(fails_with(messages$dates_not_numbers))
      failed <- whole_numbers_failure(year)
      if (is.null(failed)) failed <- whole_numbers_failure(number)
      if (!is.null(failed)) return(failed)
      n <- length(date)
      if (length(year) != n || length(number) != n) return(fails_with(messages$unequal_conventions))
      read <- ref_year_numbers(year, number, n)
      if (any(read$problem != 0L)) return(checked_value(NULL, read$problem))
      day <- as.double(date)
      known <- read$known & is.finite(day)
      day <- floor(day)
      tried <- known & read$in_range & abs(day) < 4e10
      counts <- matrix(0, nrow = length(systems), ncol = 3L)
      agreed <- logical(n)
      for (c in seq_along(systems)) {
        week <- ref_number_days(systems[[c]], read$year, read$number, firstdays[[c]])
        inside <- tried & !is.na(week$first) & day >= week$first & day <= week$last
        counts[c, ] <- c(sum(inside), sum(inside & day == week$first), sum(inside & day == week$last))
        agreed <- agreed | inside
      }
      checked_value(list(counts = counts, known = as.double(sum(known)),
                         unmatched = as.double(which(known & !agreed))), integer(n))
    }),

  read_week_numbers = list(
    weight = 1,
    draw = function() {
      list(label = mostly(function() random_labels(sample(c(0:10, random_length()), 1)),
                          list(NULL, 202403L, 202403, factor("2024-W03"), list("2024-W03"))))
    },
    expect = function(label) {
      if (typeof(label) != "character") return(fails_with(messages$not_text))
      pattern <- "^ *([0-9]{4})([-/ ]?)([Ww]?)([0-9]{1,2}) *$"
      parts <- regmatches(label, regexec(pattern, label, useBytes = TRUE))
      year <- week <- rep(NA_integer_, length(label))
      problem <- integer(length(label))
      for (i in seq_along(label)) {
        if (is.na(label[[i]])) next
        m <- parts[[i]]
        # A one-digit week only after a "W" or a separator.
        if (!length(m) || (nchar(m[[5]]) == 1L && !nzchar(m[[3]]) && !nzchar(m[[4]]))) {
          problem[[i]] <- 1L
          break
        }
        year[[i]] <- as.integer(m[[2]])
        week[[i]] <- as.integer(m[[5]])
      }
      checked_value(list(year = year, week = week), problem)
    }),

  rebin_counts = list(
    weight = 3,
    draw = draw_rebin,
    expect = function(group, group_count, from, to, source_firstday, count, profile, target_firstday,
                      whole, order) {
      failed <- rebin_argument_failure(group, group_count, from, to, source_firstday, count, profile,
                                       target_firstday, whole, order)
      if (!is.null(failed)) return(failed)
      whole <- isTRUE(whole)
      rows <- ref_rebin_rows(from, to, source_firstday, count, whole, target_firstday)
      visit <- if (is.null(order)) seq_along(group) else as.integer(order)
      bad <- visit[rows$why[visit] != 0L]
      if (length(bad)) {
        return(returns(list(value = NULL, sorted = TRUE, position = as.double(bad[[1]]),
                            problem = rows$why[[bad[[1]]]])))
      }
      ref_rebin(group, group_count, rows, profile, target_firstday, whole, order,
                typeof(count) == "integer")
    }),

  missing_series_weeks = list(
    weight = 1,
    draw = function() {
      count <- sample(c(0L, 1L, 1L, 2L, 3L, 5L), 1)
      span <- sample(c(1:10, 1:60, 500), 1)
      first <- sample(c(sample(-3e5:3e5, 1), 2147483647 - span + 1, -2147483647), 1, prob = c(8, 1, 1))
      last <- first + span - 1
      n <- sample(c(0:20, random_length()), 1)
      series <- if (count > 0L) sample.int(count, n, replace = TRUE) else integer(n) + 1L
      weeks <- first + sample(-3:(span + 3), n, replace = TRUE)
      weeks[abs(weeks) > 2147483647] <- NA
      weeks[runif(n) < 0.05] <- NA
      args <- list(series = series, weeks = as.integer(weeks), count = count, first = as.integer(first),
                   last = as.integer(last))
      if (runif(1) < 0.05) {
        wrong <- sample(names(args), 1)
        # Never a span of more cells than a few: the routine allocates a
        # byte for each before it looks at the rows.
        below <- switch(wrong, first = suppressWarnings(args$last + 1L),
                        last = suppressWarnings(args$first - 1L), -1L)
        args[wrong] <- list(sample(list(NULL, 1, NA_integer_, c(1L, 2L), "1", below), 1)[[1]])
      }
      args
    },
    expect = function(series, weeks, count, first, last) {
      one <- function(v) typeof(v) == "integer" && length(v) == 1L
      if (typeof(series) != "integer" || typeof(weeks) != "integer" || length(series) != length(weeks) ||
          !one(count) || !one(first) || !one(last))
        return(fails_with(messages$malformed_series))
      if (is.na(count) || count < 0L || is.na(first) || is.na(last) || last < first)
        return(fails_with(messages$no_span))
      span <- as.double(last) - first + 1
      # One byte a cell: spans R could not allocate are not drawn.
      if (span * count > 2^52) return(fails_with(messages$too_many_cells))
      if (span * count > 1e8) return(fails())
      if (any(is.na(series) | series < 1L | series > count)) return(fails_with(messages$series_range))
      all_cells <- expand.grid(weeks = seq(first, last), series = seq_len(count))
      held <- paste(series, weeks)
      lacking <- !paste(all_cells$series, all_cells$weeks) %in% held
      returns(list(series = as.integer(all_cells$series[lacking]),
                   weeks = as.integer(all_cells$weeks[lacking])))
    }),

  row_summaries = list(
    weight = 1,
    draw = function() {
      rows <- sample(c(0:5, 0:40), 1)
      width <- sample(0:12, 1)
      values <- random_band(rows * width)
      probs <- sample(list(c(0.1, 0.9), c(0.25, 0.75), numeric(), runif(sample(1:4, 1)), c(0, 1, 0.5)), 1)[[1]]
      args <- list(values = values, rows = as.double(rows), probs = probs)
      if (runif(1) < 0.05) {
        wrong <- sample(names(args), 1)
        args[wrong] <- list(sample(list(NULL, 1L, c(1, 2), -1, "1", c(0.5, 1.5),
                                        c(0.5, NA), as.double(rows + 1), NaN, Inf, -Inf, 2^63), 1)[[1]])
      }
      args
    },
    expect = function(values, rows, probs) {
      if (typeof(values) != "double" || typeof(rows) != "double" || length(rows) != 1L ||
          typeof(probs) != "double")
        return(fails_with(messages$malformed_rows))
      n <- trunc(rows)
      if (is.na(n) || n < 0 || n > longest_vector ||
          (if (n == 0) length(values) != 0 else length(values) %% n != 0))
        return(fails_with(messages$wrong_size))
      if (any(!(probs >= 0 & probs <= 1) | is.na(probs))) return(fails_with(messages$probability))
      returns(ref_row_summaries(values, n, probs), same = same_summaries(values, n))
    })
,

  make_weeks = list(
    weight = 2,
    draw = function() {
      n <- sample(c(0:20, random_length()), 1)
      list(year = mostly(function() draw_years(recycled(n)), list("2020", TRUE, NULL, list(2020))),
           number = mostly(function() draw_numbers(recycled(n)), list("1", TRUE, NULL, list(1))),
           firstday = draw_firstday(),
           length = mostly(function() as.double(n), list(NaN, -1, n, c(n, n), NA_real_, Inf, 1e300, 2^63)))
    },
    expect = function(year, number, firstday, length) {
      failed <- season_argument_failure(firstday, 1L)
      if (is.null(failed)) {
        failed <- made_arguments_failure(year, number, length, messages$no_weeks_length,
                                         messages$unrecycled_weeks)
      }
      if (!is.null(failed)) return(failed)
      read <- read_made(year, number, trunc(length))
      go <- read$problem == 0L & !read$missing
      y <- ifelse(go, read$year, 2000)
      w <- ifelse(go, read$number, 1)
      week <- reference$ref_first_week(y, firstday) + w - 1
      problem <- ifelse(w < 1 | w > reference$ref_weeks_in_year(y, firstday), 2L,
                        ifelse(reference$in_int32(week), 0L, 3L))
      checked_ref(ifelse(read$missing, NA, week), ifelse(go, problem, read$problem))
    }),

  shift_weeks = list(
    weight = 2,
    draw = function() {
      n <- random_length()
      typical <- c(-3:3, -3:3, -120:120, 2^32, 2^32 + 1, -2^32 - 1, 2147483647, -2147483647)
      list(x = random_class(draw_weeks(n)),
           by = mostly(function() random_whole_numbers(recycled(n), typical),
                       list("1", TRUE, NULL, list(1))))
    },
    expect = function(x, by) {
      if (typeof(x) != "integer") return(fails_with(messages$shift_non_integer))
      failed <- whole_numbers_failure(by)
      if (!is.null(failed)) return(failed)
      weeks <- plain(x)
      n <- length(weeks)
      if (!length(by) %in% c(1L, n)) return(fails_with(messages$unrecycled_shift))
      # A shift beyond 2^32 weeks leaves the range from any week: NA, as a
      # week moved past either end is; a fraction stops the routine, where
      # there is a week to move.
      shifts <- read_whole(by, n, 2^32)
      moved <- as.double(weeks) + shifts$value
      lost <- shifts$missing | shifts$problem == 3L | !reference$in_int32(moved)
      checked_ref(ifelse(lost, NA, moved), ifelse(shifts$problem == 4L, 4L, 0L))
    }),

  week_extremes = list(
    weight = 1.5,
    draw = function() {
      list(x = random_class(draw_weeks(random_length())),
           na_rm = mostly(function() runif(1) < 0.5, list(NA, 1L, c(TRUE, FALSE), logical(), "TRUE",
                                                         NULL)))
    },
    expect = function(x, na_rm) {
      if (typeof(x) != "integer" || typeof(na_rm) != "logical" || length(na_rm) != 1L)
        return(fails_with(messages$malformed_extremes))
      weeks <- plain(x)
      known <- weeks[!is.na(weeks)]
      if (!length(known) || (anyNA(weeks) && !isTRUE(na_rm))) return(returns(c(NA_integer_, NA_integer_)))
      returns(range(known))
    }),

  week_label_part = list(
    weight = 1.5,
    draw = function() {
      list(x = random_class(draw_weeks(random_length())), firstday = draw_firstday(),
           part = mostly(function() sample(0:1, 1), c(bad_scalars, list(2L, -1L))))
    },
    expect = function(x, firstday, part) {
      failed <- season_argument_failure(firstday, 1L)
      if (!is.null(failed)) return(failed)
      if (typeof(x) != "integer" || typeof(part) != "integer" || length(part) != 1L)
        return(fails_with(messages$part_types))
      # A part of 0 asks for the week-year; any other, the week number.
      parts <- season_ref_parts(plain(x), firstday)
      returns(as.integer(if (identical(part, 0L)) parts$year else parts$number))
    }),

  format_week_labels = list(
    weight = 1.5,
    draw = function() list(x = random_class(draw_weeks(random_length())), firstday = draw_firstday()),
    expect = function(x, firstday) expected_labels(x, firstday, "%G-W%V")),

  format_week_layout = list(
    weight = 1.5,
    draw = function() {
      list(x = random_class(draw_weeks(random_length())), firstday = draw_firstday(),
           layout = draw_layout())
    },
    expect = expected_labels),

  parse_week_text = list(
    weight = 2,
    draw = function() {
      n <- sample(c(0:12, random_length()), 1)
      firstday <- draw_firstday()
      layout <- if (runif(1) < 0.5) NULL else draw_layout()
      f <- if (one_integer_in(firstday, 1L, 7L)) firstday else 1L
      writes <- is.null(layout) || is.null(layout_failure(layout))
      x <- mostly(function() draw_week_text(n, f, if (writes) layout),
                  list(NULL, 1L, factor("2024-W01"), list("2024-W01")))
      list(x = random_class(x), firstday = firstday, layout = layout)
    },
    expect = function(x, firstday, layout) {
      failed <- season_argument_failure(firstday, 1L)
      if (!is.null(failed)) return(failed)
      if (typeof(x) != "character") return(fails_with(messages$text_non_character))
      if (!is.null(layout)) failed <- layout_failure(layout)
      if (!is.null(failed)) return(failed)
      want <- reference$ref_read_week_text(plain(x), firstday, layout)
      want$problem <- match(want$problem, ns$problems, nomatch = 0L)
      returns(want, same = same_reading(x, firstday, layout))
    })
,

  as_grouped_week_from_plain_date = list(
    weight = 2,
    draw = function() {
      # The constructors pass what users give them: plain Dates, mostly,
      # with or without names.
      x <- mostly(function() {
        n <- random_length()
        days <- if (runif(1) < 0.5) random_doubles(n) else random_ints(n)
        if (runif(1) < 0.3) names(days) <- sample(c("a", "b", NA), length(days), TRUE)
        structure(days, class = "Date")
      }, list(random_object()), p_bad = 0.3)
      list(x = x, type = mostly(function() sample(c("kivund_isoweek", "kivund_epiweek",
                                                    "kivund_yearweek"), 1), list(random_type())),
           firstday = mostly(function() sample(1:7, 1), list(random_firstday())))
    },
    expect = function(x, type, firstday) {
      # Anything but a plain Date is left to the R layer.
      if (!typeof(x) %in% c("integer", "double") || !identical(oldClass(x), "Date"))
        return(returns(NULL))
      want <- expected_date_weeks(x, type, firstday)
      if (!want$error) attr(want$value, "names") <- names(x)
      want
    }),

  utc_day_span = list(
    weight = 1,
    draw = function() {
      list(x = mostly(function() draw_seconds(sample(c(0:3, random_length()), 1)),
                      list(1L, NULL, "1", as.Date("2024-01-01"), NA)))
    },
    expect = function(x) {
      failed <- seconds_failure(x)
      if (!is.null(failed)) return(failed)
      seconds <- plain(x)
      days <- ref_utc_day(seconds[is.finite(seconds)])
      returns(if (length(days)) range(days) else double())
    }),

  group_utc_seconds = list(
    weight = 2,
    draw = function() {
      x <- mostly(function() draw_seconds(random_length()), list(1L, NULL, "1", NA, list(1)))
      if (is.double(x) && runif(1) < 0.3) {
        x <- structure(x, class = c("POSIXct", "POSIXt"), tzone = "UTC")
      }
      list(x = x, firstday = draw_firstday())
    },
    expect = function(x, firstday) {
      failed <- season_argument_failure(firstday, 1L)
      if (is.null(failed)) failed <- seconds_failure(x)
      if (!is.null(failed)) return(failed)
      returns(reference$ref_week_from_double(ref_utc_day(plain(x)), firstday))
    }),

  group_posixlt_dates = list(
    weight = 2,
    draw = function() {
      n <- random_length()
      fields <- list(
        mday = draw_posixlt_field(n, 1:31, c(0L, -1L, 32L, 400L, -1000000L, 1000000L, 1000001L,
                                             -1000001L)),
        mon = draw_posixlt_field(n, 0:11, c(-1L, 12L, 13L, -13L, 1200L, -2147483646L)),
        year = draw_posixlt_field(n, 0:200, c(-1900L, -1901L, 8099L, 8100L, 5879610L, -5879610L)))
      if (runif(1) < 0.05) {
        wrong <- sample(names(fields), 1)
        fields[wrong] <- list(sample(list(as.double(fields[[wrong]]), fields[[wrong]][-1], NULL, "1"),
                                     1)[[1]])
      }
      c(fields, list(firstday = draw_firstday()))
    },
    expect = function(mday, mon, year, firstday) {
      failed <- season_argument_failure(firstday, 1L)
      if (!is.null(failed)) return(failed)
      if (typeof(mday) != "integer" || typeof(mon) != "integer" || typeof(year) != "integer" ||
          length(mon) != length(mday) || length(year) != length(mday))
        return(fails_with(messages$posixlt_fields))
      known <- !is.na(mday) & abs(mday) <= 1e6 & !is.na(mon) & !is.na(year)
      m <- ifelse(known, mon, 0)
      day <- ref_civil_day(year + 1900 + floor(m / 12), m %% 12 + 1, mday)
      returns(reference$ref_week_from_double(ifelse(known, day, NA), firstday))
    })
,

  group_zoned_seconds = list(
    weight = 2,
    draw = function() {
      zone <- draw_zone_table()
      x <- mostly(function() draw_zoned_seconds(random_length(), zone), list(1L, NULL, "1", NA))
      list(x = x, zone = spoil_zone(zone), firstday = draw_firstday())
    },
    expect = function(x, zone, firstday) {
      failed <- season_argument_failure(firstday, 1L)
      if (is.null(failed)) failed <- seconds_failure(x)
      if (is.null(failed)) failed <- zone_failure(zone)
      if (!is.null(failed)) return(failed)
      returns(ref_zoned_weeks(plain(x), zone, firstday))
    }),

  zoned_midnights = list(
    weight = 1.5,
    draw = function() {
      zone <- draw_zone_table()
      n <- random_length()
      days <- mostly(function() {
        v <- zone$first_day + sample(-3:(length(zone$day_kinds) %/% 2 + 2), n, TRUE)
        odd <- runif(n) < 0.05
        v[odd] <- sample(c(NA, NaN, Inf, -Inf, 0.5, 1e300, zone$first_day + 1.5), sum(odd), TRUE)
        v
      }, list(1L, NULL, "1", NA))
      list(days = days, zone = spoil_zone(zone))
    },
    expect = function(days, zone) {
      if (typeof(days) != "double") return(fails_with(messages$midnight_days))
      failed <- zone_failure(zone)
      if (!is.null(failed)) return(failed)
      days <- plain(days)
      instants <- vapply(days, ref_zoned_midnight, 0, zone = zone)
      returns(with_unresolved(instants, which(is.na(instants) & !is.na(days))))
    })
)
