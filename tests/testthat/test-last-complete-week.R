test_that("the last complete week is the last whose seven days are on or before the date, in every kind", {
  days <- seq(as.Date("2019-12-20"), as.Date("2021-01-20"), by = 1)
  makers <- c(list(iso = as_isoweek, epi = as_epiweek),
              lapply(stats::setNames(1:7, paste0("year_", 1:7)),
                     function(f) function(x) as_yearweek(x, firstday = f)))
  for (name in names(makers)) {
    holding <- makers[[name]](days)
    expected <- holding - as.integer(week_end(holding) > days)
    expect_identical(week_last_complete(days, holding[0][NA_integer_]), expected, label = name)
    expect_true(all(week_end(expected) <= days & week_end(expected + 1) > days), label = name)
  }
})

test_that("a report's date gives its last complete week, read as the week scales read a kind", {
  thursday <- as.Date("2026-12-17")
  expect_identical(week_last_complete(thursday, as_isoweek(NA)), as_isoweek("2026-W50"))
  expect_identical(week_last_complete(thursday, as_epiweek(NA)), as_epiweek("2026-W49"))
  expect_identical(week_last_complete(c(a = "2026-12-13", b = "2026-12-14", c = NA), as_isoweek("2000-W01")),
                   as_isoweek(c(a = "2026-W50", b = "2026-W50", c = NA)))
  # A date-time counts by its calendar day in its own zone: late on
  # Saturday in New York is already Sunday in UTC.
  saturday_night <- as.POSIXct("2026-12-19 23:30", tz = "America/New_York")
  expect_identical(week_last_complete(saturday_night, as_epiweek(NA)), as_epiweek("2026-W50"))
  expect_identical(week_last_complete(as.POSIXlt(saturday_night), as_epiweek(NA)), as_epiweek("2026-W50"))
  expect_identical(week_last_complete(as.Date(character()), as_isoweek(NA)), as_isoweek(character()))
  for (kind in list(NULL, NA, "iso", as.Date("2026-12-17"))) {
    err <- expect_error(week_last_complete(thursday, kind), class = "kivund_error_argument")
    expect_identical(err$arg, "kind")
  }
  expect_error(week_last_complete(thursday), class = "kivund_error_argument")
  expect_error(week_last_complete("17/12/2026", as_isoweek(NA)), class = "kivund_error_unreadable")
  expect_error(week_last_complete(20261217, as_isoweek(NA)), class = "kivund_error_argument")
  expect_error(week_last_complete(as_isoweek("2026-W50"), as_isoweek(NA)), class = "kivund_error_argument")
})
