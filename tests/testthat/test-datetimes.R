# Date-times are grouped by their calendar date in their own time zone; the
# fast roads must give exactly what a POSIXlt conversion of every element
# gives.

# Learning a zone's offsets over the centuries these tests span takes R half
# a second a zone. A quick run takes the zones that each have something of
# their own (American rules, a half-hour change south of the equator,
# changes at UTC midnight and pauses for Ramadan, British summer time all
# year in 1968-1971, and UTC); KIVUND_EXHAUSTIVE=true takes every zone each
# test names.
quick_zones <- c("America/New_York", "Australia/Lord_Howe", "Africa/Casablanca", "Europe/London",
                 "UTC")
zones_to_run <- function(zones) {
  if (exhaustive_tests()) zones else intersect(zones, quick_zones)
}

posixlt_weeks <- function(x, make) {
  tz <- attr(x, "tzone")
  tz <- if (is.null(tz)) "" else tz[1]
  make(as.Date(as.POSIXlt(x, tz = tz)))
}

# Instants around every daylight-saving change of 2020-2022, near midnight,
# with fractions of a second either side of whole days, plus extremes.
dst_fixture <- function(tz) {
  days <- seq(as.Date("2020-01-01"), as.Date("2022-12-31"), by = "day")
  local_midnights <- as.numeric(as.POSIXct(format(days), tz = tz))
  offsets <- c(-3601, -3600, -1, -0.5, -1e-3, 0, 1e-3, 0.5, 1, 3599, 3600, 7200, 43200, 86399.5)
  instants <- as.vector(outer(local_midnights, offsets, "+"))
  c(instants, NA, NaN, Inf, -Inf, 0, -0.5, 1e15, -1e15, 1e18, 2^31 * 86400,
    seq(-3e9, 3e9, length.out = 50))
}

test_that("date-times in zones with daylight saving group as POSIXlt has them", {
  for (tz in zones_to_run(c("America/New_York", "Europe/London", "Australia/Lord_Howe"))) {
    seconds <- dst_fixture(tz)
    for (make in list(as_isoweek, as_epiweek, function(x) as_yearweek(x, "Thu"))) {
      x <- .POSIXct(seconds, tz = tz)
      expect_identical(make(x), posixlt_weeks(x, make), info = tz)
      # Sparse data takes the element-by-element road; same answers.
      expect_identical(make(x[c(1, 500, 4000)]), posixlt_weeks(x[c(1, 500, 4000)], make),
                       info = tz)
    }
  }
})

test_that("date-times without a zone use the session's, and UTC needs no zone database", {
  seconds <- dst_fixture("Europe/Paris")
  old <- Sys.getenv("TZ")
  on.exit(Sys.setenv(TZ = old))
  Sys.setenv(TZ = "Europe/Paris")
  bare <- structure(seconds, class = c("POSIXct", "POSIXt"))
  expect_identical(as_isoweek(bare), posixlt_weeks(bare, as_isoweek))
  empty_zone <- .POSIXct(seconds, tz = "")
  expect_identical(as_epiweek(empty_zone), posixlt_weeks(empty_zone, as_epiweek))
  for (tz in c("UTC", "GMT", "Etc/UTC")) {
    x <- .POSIXct(seconds, tz = tz)
    for (f in 1:7) {
      expect_identical(as_yearweek(x, f), posixlt_weeks(x, function(d) as_yearweek(d, f)),
                       info = paste(tz, f))
    }
  }
  # Every pair position and the odd element left over.
  x <- .POSIXct(seconds[1:7], tz = "UTC")
  expect_identical(as_isoweek(x), posixlt_weeks(x, as_isoweek))
})

test_that("integer-stored and named date-times are grouped too", {
  x <- structure(c(a = 0L, b = 86400L * 3L, c = NA), class = c("POSIXct", "POSIXt"), tzone = "UTC")
  expect_identical(as_isoweek(x), as_isoweek(c(a = "1970-01-01", b = "1970-01-04", c = NA)))
})

# The local calendar date R gives each instant, as format() writes it
# (POSIXlt fields where the year has more than four digits), grouped.
base_weeks <- function(x, tz, make) {
  text <- format(x, "%Y-%m-%d", tz = tz)
  dates <- as.Date(text, format = "%Y-%m-%d")
  long <- !is.na(x) & (is.na(dates) | nchar(text) != 10L)
  dates[long] <- as.Date(as.POSIXlt(x[long], tz = tz))
  make(dates)
}

# Random instants from 1700 to 2300 (beyond the learnt window both ways),
# denser in each zone's own history, plus the seconds either side of every
# change of offset R shows in the span.
random_instants <- function(tz, n) {
  changes <- learn_zone(tz, -25567, 25567)
  at <- if (is.null(changes)) numeric() else zone_changes(changes)
  c(runif(n, -8.5e9, 1.05e10), runif(n, -2.2e9, 2.2e9) + round(runif(n), 1),
    as.vector(outer(at, c(-86400, -3600.5, -1, -0.25, 0, 0.75, 1, 3600, 86399), "+")),
    NA, NaN, Inf, -Inf)
}

test_that("weeks of date-times in named zones are base R's local dates, grouped", {
  zones <- zones_to_run(c("America/New_York", "Europe/Dublin", "Australia/Lord_Howe",
                          "Asia/Kathmandu", "Africa/Casablanca", "Europe/London",
                          "America/Santiago", "Asia/Beirut"))
  makes <- list(iso = as_isoweek, epi = as_epiweek, wed = function(x) as_yearweek(x, "Wed"))
  set.seed(24)
  for (tz in zones) {
    x <- .POSIXct(random_instants(tz, 2500), tz = tz)
    for (kind in names(makes)) {
      make <- makes[[kind]]
      expect_identical(make(x), base_weeks(x, tz, make), info = paste(tz, kind))
    }
    # The same weeks a second time, from the zone table kept for the session,
    # and from a POSIXlt of the same instants.
    expect_identical(as_epiweek(x), base_weeks(x, tz, as_epiweek), info = tz)
    expect_identical(as_isoweek(as.POSIXlt(x)), base_weeks(x, tz, as_isoweek), info = tz)
  }
  # Britain kept summer time all year from 1968 to 1971.
  london <- .POSIXct(runif(2000, -63e7, 6e7), tz = "Europe/London")
  expect_identical(as_isoweek(london), base_weeks(london, "Europe/London", as_isoweek))
})

# Dividing by 86400 can round an instant a hair before a UTC midnight onto
# the next day, and many zones have changed their offset exactly at a UTC
# midnight (Cairo each autumn of 1959-1994, Casablanca in 2008-2011, Warsaw,
# Israel): there, the day's offset decides the local date.
test_that("instants a rounding error from a UTC midnight take their own day's offset", {
  set.seed(11)
  for (tz in zones_to_run(c("Africa/Cairo", "Africa/Casablanca", "Europe/Warsaw", "Israel",
                            "Europe/London"))) {
    changes <- zone_changes(learn_zone(tz, -25567, 25567))
    at_midnight <- changes[changes %% 86400 == 0] / 86400
    days <- c(outer(at_midnight, -1:1, "+"), sample(-25567:25567, 500))
    midnights <- 86400 * days[days != 0]
    # The doubles a few steps either side of each midnight, and a little further.
    ulp <- 2^(floor(log2(abs(midnights))) - 52)
    seconds <- c(midnights + outer(ulp, c(-8, -4, -2, -1, 1, 2, 4)),
                 outer(midnights, c(-1e-6, -1e-9, 0, 1e-9), "+"))
    x <- .POSIXct(sample(seconds), tz = tz)
    expect_identical(as_isoweek(x), base_weeks(x, tz, as_isoweek), info = tz)
    expect_identical(as_yearweek(x, "Sun"), base_weeks(x, tz, function(d) as_yearweek(d, "Sun")),
                     info = tz)
  }
})

test_that("the session's zone follows TZ, and a zone R does not know is what R makes of it", {
  old <- Sys.getenv("TZ", unset = NA)
  on.exit(if (is.na(old)) Sys.unsetenv("TZ") else Sys.setenv(TZ = old))
  set.seed(7)
  seconds <- runif(3000, -3e9, 4e9)
  bare <- structure(seconds, class = c("POSIXct", "POSIXt"))
  for (tz in c("Asia/Kathmandu", "America/Santiago", "Asia/Kathmandu")) {
    Sys.setenv(TZ = tz)
    expect_identical(as_isoweek(bare), base_weeks(bare, tz, as_isoweek), info = tz)
    expect_identical(as_isoweek(.POSIXct(seconds, tz = "")), base_weeks(bare, tz, as_isoweek))
  }
  unknown <- .POSIXct(seconds, tz = "Not/A_Zone")
  warnings_of <- function(expr) {
    seen <- character()
    value <- withCallingHandlers(expr, warning = function(w) {
      seen <<- c(seen, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    list(value = value, warnings = unique(seen))
  }
  ours <- warnings_of(as_isoweek(unknown))
  theirs <- warnings_of(as_isoweek(as.Date(as.POSIXlt(unknown))))
  expect_identical(ours, theirs)
  # Asked again, the zone is still what R makes of it, warning included.
  expect_identical(warnings_of(as_isoweek(unknown)), theirs)
})

test_that("weeks give the first instant of their first day in a zone", {
  weeks <- as_yearweek(as.Date("1900-01-01") + seq(0, 60000, by = 7), "Sun")
  for (tz in zones_to_run(c("America/New_York", "Europe/Dublin", "Asia/Kathmandu",
                            "Africa/Casablanca", "America/Santiago", "Asia/Beirut",
                            "Europe/London", "Australia/Lord_Howe", "UTC"))) {
    got <- as.POSIXct(weeks, tz = tz)
    expect_identical(attr(got, "tzone"), tz, info = tz)
    # The instant lies on the week's first day there, and the second before
    # it on the day before, as base R tells the local dates of instants.
    local_day <- function(t) as.Date(format(t, "%Y-%m-%d", tz = tz))
    expect_identical(local_day(got), week_start(weeks), info = tz)
    expect_identical(local_day(got - 1), week_start(weeks) - 1, info = tz)
    expect_identical(as_yearweek(got, "Sun"), weeks, info = tz)
    # Where the clocks show midnight, it is that midnight, as base R reads
    # the date there.
    base <- as.POSIXct(format(week_start(weeks)), tz = tz, format = "%Y-%m-%d")
    at_midnight <- format(base, "%H:%M:%S", tz = tz) %in% "00:00:00" &
      local_day(base) == week_start(weeks)
    expect_identical(got[at_midnight], base[at_midnight], info = tz)
    expect_identical(as.POSIXlt(weeks[1:50], tz = tz), as.POSIXlt(got[1:50]), info = tz)
  }
  # Santiago skipped the midnight starting Sunday 2020-09-06: its clocks went
  # from 23:59:59 to 01:00. Lord Howe skipped the one starting 1981-03-01.
  santiago <- as.POSIXct(as_epiweek(as.Date("2020-09-06")), tz = "America/Santiago")
  expect_identical(format(santiago, "%Y-%m-%d %H:%M:%S"), "2020-09-06 01:00:00")
  lord_howe <- as.POSIXct(as_epiweek(as.Date("1981-03-01")), tz = "Australia/Lord_Howe")
  expect_identical(format(lord_howe, "%Y-%m-%d %H:%M:%S"), "1981-03-01 00:30:00")
  # UTC by default, as for a Date; "" is the session's zone; names and NA kept.
  w <- as_isoweek(c(a = "2021-W01", b = NA))
  expect_identical(as.POSIXct(w), as.POSIXct(c(a = "2021-01-04", b = NA), tz = "UTC"))
  expect_identical(as.POSIXct(w, tz = ""), as.POSIXct(c(a = "2021-01-04", b = NA), tz = ""))
  expect_identical(as.POSIXlt(w), as.POSIXlt(as.POSIXct(w)))
  if (getRversion() >= "4.3.0") {
    # From R 4.3 base R's Date method gives its zone too.
    expect_identical(unname(as.POSIXct(w)), as.POSIXct(week_start(unname(w))))
  }
})

test_that("a week that starts on a day its zone skipped is an error, as is a zone that is no name", {
  # Samoa went from 2011-12-29 to 2011-12-31.
  w <- as_yearweek(as.Date(c("2011-12-23", "2011-12-30")), "Fri")
  cnd <- tryCatch(as.POSIXct(w, tz = "Pacific/Apia"), error = identity)
  expect_s3_class(cnd, "kivund_error_no_midnight")
  expect_identical(cnd[c("position", "value")], list(position = 2, value = format(w[2])))
  for (tz in list(NA_character_, c("UTC", "GMT"), 1)) {
    expect_error(as.POSIXct(w, tz = tz), class = "kivund_error_argument")
  }
})

test_that("POSIXlt fields are read as R reads them into Dates, out-of-range fields included", {
  x <- as.POSIXlt(.POSIXct(c(a = 0, b = 1e9, c = -3e9, d = 4e9, e = 5e9, f = NA), tz = "Asia/Kathmandu"))
  x$mday <- c(1L, 40L, -5L, 1000000L, 1000001L, 3L)
  x$mon <- c(0L, -1L, 13L, -25L, 2L, 2L)
  x$year[5] <- 3000L  # the year 4900
  x$year[2] <- 99L
  x$mon[6] <- NA
  for (make in list(as_isoweek, as_epiweek, function(d) as_yearweek(d, "Fri"))) {
    expect_identical(make(x), make(as.Date(x)))
  }
  # Fields of other lengths or types take R's own conversion.
  y <- as.POSIXlt(.POSIXct(c(0, 1e9), tz = "UTC"))
  y$year <- 120
  expect_identical(as_isoweek(y), as_isoweek(as.Date(y)))
})
