# R's own calendar is the independent judge of what a week is.

test_that("ISO weeks agree with R's %G-%V over a wide range of dates", {
  set.seed(1)
  days <- c(sample(-25567:47482, 5000), -3:3, 19720:19730)  # 1900 to 2099
  for (x in list(as_date_int(days), as_date_dbl(days))) {
    starts <- isoweek_starts(group_weeks(x, "kivund_isoweek", 1L))
    expect_identical(format(starts, "%G-%V"), format(x, "%G-%V"))
    expect_true(all(as.POSIXlt(starts)$wday == 1L))
  }
})

test_that("every firstday starts its weeks on its weekday, over millennia", {
  set.seed(2)
  days <- c(sample(-2e6:2e6, 5000), -10:10)
  for (f in 1:7) {
    x <- as_date_dbl(days + runif(length(days)))  # fractions of a day too
    starts <- yearweek_starts(group_weeks(x, firstday = f), f)
    expect_true(all(as.POSIXlt(starts)$wday == posix_wday(f)), info = paste("firstday", f))
    expect_true(all(unclass(x) - unclass(starts) >= 0 & unclass(x) - unclass(starts) < 7),
                info = paste("firstday", f))
  }
})

test_that("epi weeks start on Sunday and end on Saturday", {
  x <- seq(as.Date("2019-12-25"), as.Date("2021-01-10"), by = "day")
  starts <- epiweek_starts(group_weeks(x, "kivund_epiweek", 7L))
  expect_true(all(weekdays(starts, abbreviate = FALSE) == weekdays(as.Date("2024-01-07"))))
  expect_equal(starts[x == as.Date("2021-01-02")], as.Date("2020-12-27"))
  expect_equal(starts[x == as.Date("2021-01-03")], as.Date("2021-01-03"))
})
