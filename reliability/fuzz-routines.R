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
  unequal_columns = "INTERNAL ERROR: group_ids called with columns of unequal lengths."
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

# --- the table ---------------------------------------------------------------

fuzz_routines <- list(
  as_grouped_week_from_date = list(
    weight = 5,
    draw = function() list(x = random_object(), type = random_type(), firstday = random_firstday()),
    expect = function(x, type, firstday) {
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
    }),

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
           length = mostly(function() as.double(n), list(NaN, -1, n, c(n, n), NA_real_)))
    },
    expect = function(season, number, firstday, start, week53, length) {
      failed <- season_argument_failure(firstday, start, week53)
      if (!is.null(failed)) return(failed)
      failed <- whole_numbers_failure(season)
      if (is.null(failed)) failed <- whole_numbers_failure(number)
      if (!is.null(failed)) return(failed)
      if (typeof(length) != "double" || base::length(length) != 1L || is.na(length) || length < 0)
        return(fails_with(messages$no_length))
      n <- trunc(length)
      recycles <- function(v) base::length(v) == 1L || base::length(v) == n
      if (!recycles(season) || !recycles(number)) return(fails_with(messages$unrecycled_make))
      seasons <- read_whole(season, n, year_limit)
      numbers <- read_whole(number, n, 1000)
      # A week number far beyond 53 is simply not a week of the season.
      numbers$problem[numbers$problem == 3L] <- 2L
      problem <- ifelse(seasons$problem != 0L, seasons$problem, numbers$problem)
      missing <- problem == 0L & (seasons$missing | numbers$missing)
      found <- season_ref_week(seasons$value, numbers$value, firstday, start, week53)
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
    })
)
