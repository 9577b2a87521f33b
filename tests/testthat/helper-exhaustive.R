# The suite runs quickly after each change, and exhaustively in CI: with
# KIVUND_EXHAUSTIVE=true the long sweeps (every day of two centuries, every
# zone and its thousands of transitions, every lane of every vector length)
# run whole; otherwise each runs on a small fixed sample that always holds the
# cases where weeks go wrong (the turns of years, the years with a week 53,
# leap days, offsets changing, the far ends of every range). The sample is
# the same at every run, so a failure in it is a failure in both.

exhaustive_tests <- function() identical(tolower(Sys.getenv("KIVUND_EXHAUSTIVE")), "true")

# All of `cases` when exhaustive; otherwise the cases `keep` names (positions,
# or a logical vector as long as `cases`), the first and the last, and `n`
# more drawn from the rest with a fixed seed (the session's random numbers
# are left as they were).
cases_to_run <- function(cases, n = 0, keep = NULL) {
  size <- length(cases)
  if (exhaustive_tests() || size <= n + 2) return(cases)
  if (is.logical(keep)) keep <- which(keep)
  fixed <- unique(c(1L, size, keep))
  drawn <- fixed_sample(setdiff(seq_len(size), fixed), n)
  cases[sort(unique(c(fixed, drawn)))]
}

# `n` of `positions`, the same at every run.
fixed_sample <- function(positions, n) {
  if (n <= 0 || !length(positions)) return(positions[0])
  if (length(positions) <= n) return(positions)
  had_seed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
  if (had_seed) seed <- get(".Random.seed", envir = globalenv(), inherits = FALSE)
  on.exit(if (had_seed) assign(".Random.seed", seed, envir = globalenv())
          else rm(".Random.seed", envir = globalenv()))
  set.seed(28L, kind = "Mersenne-Twister", normal.kind = "Inversion", sample.kind = "Rejection")
  positions[sample.int(length(positions), n)]
}

# Every day from `from` to `to` when exhaustive; otherwise the days around
# the turn of every year of the span (28 December to 4 January holds the
# first and last week of each year on every grid, week 53 where a year has
# one), 27 February to 1 March of every year (leap days, and the century
# years without one), the first and last day, and `n` days drawn from the
# rest. Dates stored as doubles, as seq() of Dates gives them.
days_to_run <- function(from, to, n = 500) {
  from <- as.Date(from)
  to <- as.Date(to)
  every <- as.double(seq(as.double(from), as.double(to)))
  if (exhaustive_tests()) return(structure(every, class = "Date"))
  years <- as.integer(format(from, "%Y")):(as.integer(format(to, "%Y")) + 1L)
  jan1 <- as.double(as.Date(sprintf("%04d-01-01", years)))
  feb27 <- as.double(as.Date(sprintf("%04d-02-27", years)))
  edges <- c(outer(jan1, -4:3, `+`), outer(feb27, 0:2, `+`))
  days <- cases_to_run(every, n, keep = every %in% edges)
  structure(days, class = "Date")
}

# The days the exactness tests check. KIVUND_EXHAUSTIVE=true asks for every
# day of 1900 to 2100 (73,414 days, the CI's long run); otherwise a sample of
# a few thousand that holds the days where weeks go wrong: the turn of every
# year of 1900 to 2100 (which holds each grid's first and last weeks, and
# every year with a week 53), the end of February of every year (leap days,
# 1900 and 2100 that are no leap years, 2000 that is), and a fixed sample of
# other days.
# (Day numbers, not Dates, inside: seq() of Dates gives integers in some R
# versions and doubles in others.)

exactness_days <- function() {
  if (exhaustive_tests()) return(seq(as.Date("1900-01-01"), as.Date("2100-12-31"), by = "day"))
  years <- 1900:2101
  jan1 <- as.Date(sprintf("%04d-01-01", years))
  turns <- outer(as.double(jan1), -10:9, `+`)
  februaries <- outer(as.double(as.Date(sprintf("%04d-02-27", years))), 0:3, `+`)
  # Every 53rd day: each weekday, each day of the month in turn.
  sample <- seq(as.double(as.Date("1900-01-01")), as.double(as.Date("2100-12-31")), by = 53)
  days <- sort(unique(c(turns, februaries, sample)))
  days <- days[days >= as.double(as.Date("1900-01-01")) & days <= as.double(as.Date("2100-12-31"))]
  structure(days, class = "Date")
}

# Days since 1970-01-01 of 1 January of year `year` (proleptic Gregorian,
# year 0 being 1 BC), for years R can't write as text.
january_first <- function(year) {
  y <- year - 1
  era <- floor(y / 400)
  yoe <- y - era * 400
  # Days from 0000-03-01 to (year - 1)-03-01, then on to year-01-01.
  days <- era * 146097 + yoe * 365 + yoe %/% 4 - yoe %/% 100 + 306
  days - 719468
}

# The turns of far years, for engines whose dates reach them: the last ten
# days of the year before and the first ten of each year, and the end of
# its February (century years BC are where calendars slip), from `from` to
# `to` (days since 1970-01-01).
far_days <- function(from, to) {
  years <- c(-4712, -4700, -4000, -1001, -1000, -101, -100, -5:5, 999, 1000, 1582, 1583,
             4000, 9998, 9999, 10000, 10001, 99999, 100000, 294276, 294277, 5881580)
  if (exhaustive_tests()) years <- sort(unique(c(years, -4712:10)))
  first <- january_first(years)
  march <- january_first(years) + 59 + (years %% 4 == 0 & (years %% 100 != 0 | years %% 400 == 0))
  days <- sort(unique(c(outer(first, -10:9, `+`), outer(march, -2:1, `+`))))
  structure(days[days >= from & days <= to], class = "Date")
}
