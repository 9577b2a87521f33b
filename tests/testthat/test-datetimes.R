# Date-times are grouped by their calendar date in their own time zone; the
# fast roads must give exactly what a POSIXlt conversion of every element
# gives.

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
  for (tz in c("America/New_York", "Europe/London", "Australia/Lord_Howe")) {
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
