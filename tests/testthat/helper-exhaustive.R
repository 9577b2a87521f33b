# The days the exactness tests check. KIVUND_EXHAUSTIVE=true asks for every
# day of 1900 to 2100 (73,414 days, the CI's long run); otherwise a sample of
# a few thousand that holds the days where weeks go wrong: the turn of every
# year of 1900 to 2100 (which holds each grid's first and last weeks, and
# every year with a week 53), the end of February of every year (leap days,
# 1900 and 2100 that are no leap years, 2000 that is), and a fixed sample of
# other days.
# (Day numbers, not Dates, inside: seq() of Dates gives integers in some R
# versions and doubles in others.)
exhaustive <- function() identical(tolower(Sys.getenv("KIVUND_EXHAUSTIVE")), "true")

exactness_days <- function() {
  if (exhaustive()) return(seq(as.Date("1900-01-01"), as.Date("2100-12-31"), by = "day"))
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
  if (exhaustive()) years <- sort(unique(c(years, -4712:10)))
  first <- january_first(years)
  march <- january_first(years) + 59 + (years %% 4 == 0 & (years %% 100 != 0 | years %% 400 == 0))
  days <- sort(unique(c(outer(first, -10:9, `+`), outer(march, -2:1, `+`))))
  structure(days[days >= from & days <= to], class = "Date")
}
