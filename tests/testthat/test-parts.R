test_that("week-years and numbers agree with lubridate on every day of a century", {
  skip_if_not_installed("lubridate")
  # Every day when exhaustive; otherwise the turns of the years and a sample.
  days <- days_to_run("1950-01-01", "2049-12-31", n = 2000)
  iso <- as_isoweek(days)
  epi <- as_epiweek(days)
  expect_identical(week_year(iso), as.integer(lubridate::isoyear(days)))
  expect_identical(week_number(iso), as.integer(lubridate::isoweek(days)))
  expect_identical(week_year(epi), as.integer(lubridate::epiyear(days)))
  expect_identical(week_number(epi), as.integer(lubridate::epiweek(days)))
})

test_that("week starts and ends are base R's double-stored Dates, names and NA kept", {
  days <- as.Date(c(a = "2021-01-01", b = NA, c = "2024-02-29"))
  for (f in 1:7) {
    w <- as_yearweek(days, f)
    start <- week_start(w)
    expect_identical(typeof(start), "double")
    expect_identical(start, as.Date(w))
    expect_identical(names(start), names(days))
    expect_identical(week_end(w), start + 6)
    inside <- !is.na(days)
    expect_true(all(start[inside] <= days[inside] & days[inside] <= week_end(w)[inside]))
    expect_true(all(as.POSIXlt(start[inside])$wday == f %% 7))
  }
  expect_error(week_year(as.Date("2021-01-01")), class = "kivund_error_argument")
})
