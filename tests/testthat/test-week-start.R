test_that("week indices turn back into the day that starts each week", {
  expect_identical(isoweek_starts(c(0L, -1L, 2818L, NA)), as_date_int(c(-3, -10, 19723, NA)))
  expect_identical(epiweek_starts(c(0L, 2817L, NA)), as_date_int(c(3, 19722, NA)))
  expect_identical(yearweek_starts(c(0L, NA), 4L), as_date_int(c(0, NA)))
  expect_identical(format(isoweek_starts(2818L)), "2024-01-01")
})

test_that("the class tag of a week vector is not looked at", {
  tagged <- structure(c(0L, 1L), class = c("kivund_yearweek_sunday", "kivund_yearweek"))
  expect_identical(isoweek_starts(tagged), as_date_int(c(-3, 4)))
  expect_identical(yearweek_starts(unclass(tagged), 7L), epiweek_starts(tagged))
})

test_that("any firstday but NA is a grid, out of 1..7 included", {
  expect_identical(yearweek_starts(0L, 0L), as_date_int(-4))
  expect_identical(yearweek_starts(0L, 8L), as_date_int(4))
  expect_identical(yearweek_starts(1L, -2147483647L), as_date_int(7 - 2147483647 - 4))
  expect_identical(yearweek_starts(c(0L, 1L), 2147483647L), as_date_int(c(2147483643, NA)))
  expect_error(yearweek_starts(0L, NA_integer_),
               "INTERNAL ERROR: Invalid firstday for kivund_yearweek object.", fixed = TRUE)
  expect_error(yearweek_starts(0L, integer()),
               "INTERNAL ERROR: C_as_date_from_yearweek called with an empty firstday.",
               fixed = TRUE)
})

test_that("start days beyond 32 bits, or on INT_MIN, are NA rather than wrapped", {
  expect_identical(isoweek_starts(c(306783378L, 306783379L, -306783377L, -306783378L)),
                   as_date_int(c(2147483643, NA, -2147483642, NA)))
  expect_identical(yearweek_starts(-306783378L, 2L), as_date_int(NA))
  expect_identical(yearweek_starts(-306783378L, 3L), as_date_int(-2147483647))
  extremes <- c(-2147483647L, 2147483647L, -306783380L, 306783380L)
  for (f in c(-2147483647L, -5L, 0L, 1L, 4L, 7L, 9L, 2147483647L)) {
    expect_identical(unclass(yearweek_starts(extremes, f)), ref_week_start(extremes, f),
                     info = paste("firstday", f))
  }
})

test_that("results are integer-stored Dates with only their class, inputs untouched", {
  x <- structure(c(a = 1L, b = 2L), class = "kivund_isoweek", extra = "kept")
  before <- unserialize(serialize(x, NULL))
  d <- isoweek_starts(x)
  expect_type(d, "integer")
  expect_identical(attributes(d), list(class = "Date"))
  expect_identical(x, before)
  for (d in list(isoweek_starts(integer()), epiweek_starts(integer()),
                 yearweek_starts(integer(), 3L))) {
    expect_identical(d, as_date_int(integer()))
  }
})

test_that("grouping then converting back gives the first day of each date's week", {
  set.seed(20240101)
  days <- c(sample(-1e8:1e8, 2000), -7:7, 19720:19730)
  for (f in 1:7) {
    weeks <- group_weeks(as_date_int(days), firstday = f)
    starts <- unclass(yearweek_starts(weeks, f))
    expect_true(all(days - starts >= 0 & days - starts <= 6), info = paste("firstday", f))
    expect_true(all((starts + 4 - f) %% 7 == 0), info = paste("firstday", f))
  }
})
