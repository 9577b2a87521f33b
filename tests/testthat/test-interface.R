test_that("ISO week labels agree with R's %G-W%V over a century of days", {
  days <- seq(as.Date("1950-01-01"), as.Date("2050-12-31"), by = "day")
  expected <- format(days, "%G-W%V")
  expect_identical(format(as_isoweek(days)), expected)
  expect_identical(as.character(as_isoweek(structure(as.integer(days), class = "Date"))),
                   expected)
})

test_that("epi week labels follow the MMWR calendar at year boundaries", {
  cases <- c(
    "2014-12-28" = "2014-W53", "2015-01-03" = "2014-W53", "2015-01-04" = "2015-W01",
    "2020-12-27" = "2020-W53", "2021-01-02" = "2020-W53", "2021-01-03" = "2021-W01",
    "2016-01-01" = "2015-W52", "2016-01-03" = "2016-W01",  # 2016 begins on a Friday
    "2019-01-01" = "2019-W01", "2018-12-29" = "2018-W52",  # 2019 begins on a Tuesday
    "2022-01-01" = "2021-W52", "2022-01-02" = "2022-W01",  # 2022 begins on a Saturday
    "2017-01-01" = "2017-W01"                              # 2017 begins on a Sunday
  )
  expect_identical(format(as_epiweek(names(cases))), unname(cases))
})

test_that("year-week numbers count weeks whose fourth day is in the year", {
  days <- seq(as.Date("1999-12-01"), as.Date("2026-01-31"), by = "day")
  for (f in 1:7) {
    weeks <- unique(as_yearweek(days, f))
    labels <- format(weeks)
    fourth <- as.Date(weeks) + 3
    expect_identical(substr(labels, 1, 4), format(fourth, "%Y"), info = paste("firstday", f))
    number <- as.integer(substr(labels, 7, 8))
    first_of_year <- number == 1L
    # Week 1 holds the year's first day of its weekday-of-fourth; the rest count up.
    expect_true(all(as.POSIXlt(fourth[first_of_year])$yday < 7), info = paste("firstday", f))
    expect_true(all(diff(number)[!first_of_year[-1]] == 1L), info = paste("firstday", f))
    expect_true(all(as.POSIXlt(as.Date(weeks))$wday == f %% 7), info = paste("firstday", f))
  }
})

test_that("every accepted input kind gives the same weeks, missing values kept", {
  expected <- as_isoweek(as.Date(c("2024-01-01", NA, "2023-12-31")))
  inputs <- list(
    date_double = as.Date(c("2024-01-01", NA, "2023-12-31")),
    date_int = structure(c(19723L, NA, 19722L), class = "Date"),
    string = c("2024-01-01", NA, "2023-12-31"),
    posixct = as.POSIXct(c("2024-01-01 00:30", NA, "2023-12-31 23:59"), tz = "Asia/Tokyo"),
    posixlt = as.POSIXlt(c("2024-01-01 00:30", NA, "2023-12-31 23:59"), tz = "Pacific/Auckland"),
    weeks = as_epiweek(c("2024-01-01", NA, "2023-12-31")) + c(0L, 0L, 0L)
  )
  for (kind in names(inputs)[1:5]) {
    expect_identical(as_isoweek(inputs[[kind]]), expected, info = kind)
  }
  # A week vector becomes the week of the new grid that holds its fourth day.
  expect_identical(as_isoweek(as_epiweek("2024-01-07")), as_isoweek("2024-01-10"))
  # A date-time's own zone decides its day: 23:30 in New York is already the
  # next day in UTC.
  late <- as.POSIXct("2021-01-03 23:30", tz = "America/New_York")
  expect_identical(format(as_isoweek(late)), "2020-W53")
  expect_identical(format(as_epiweek(late)), "2021-W01")
})

test_that("bad input is refused with a message for users, never an internal one", {
  calls <- list(
    quote(as_isoweek(c("2024-01-01", "2024-02-30"))),
    quote(as_isoweek(c("2024-01-01", NA, "1/2/2024"))),
    quote(as_epiweek("2024-1-1")),
    quote(as_isoweek(19723)),
    quote(as_isoweek(factor("2024-1-1"))),
    quote(as_isoweek(NULL)),
    quote(as_isoweek(list(Sys.Date()))),
    quote(as_isoweek(structure("2024-01-01", class = "Date"))),
    quote(as_yearweek(Sys.Date(), 0)),
    quote(as_yearweek(Sys.Date(), 8)),
    quote(as_yearweek(Sys.Date(), 2.5)),
    quote(as_yearweek(Sys.Date(), NA)),
    quote(as_yearweek(Sys.Date(), c(1, 2))),
    quote(as_yearweek(Sys.Date(), integer())),
    quote(as_yearweek(Sys.Date(), "1")),
    quote(as.Date(structure(1, class = "kivund_isoweek"))),
    quote(as.Date(structure(1L, class = c("kivund_yearweek_someday", "kivund_yearweek"))))
  )
  for (call in calls) {
    message <- tryCatch({
      eval(call)
      "no error"
    }, error = conditionMessage)
    expect_false(identical(message, "no error"), info = deparse(call))
    expect_false(grepl("INTERNAL ERROR", message, fixed = TRUE), info = deparse(call))
  }
  cnd <- tryCatch(as_isoweek(c("2024-01-01", NA, "2024-02-30")), error = identity)
  expect_s3_class(cnd, "kivund_error_unreadable")
  expect_identical(cnd[c("position", "value")], list(position = 3, value = "2024-02-30"))
  expect_error(as_yearweek(Sys.Date(), 0), class = "kivund_error_argument")
  expect_error(as_isoweek(19723), class = "kivund_error_argument")
})

test_that("year-weeks are tagged with their weekday, for Mondays and Sundays too", {
  expect_identical(class(as_yearweek("2024-01-01", 1L)),
                   c("kivund_yearweek_monday", "kivund_yearweek"))
  expect_identical(class(as_yearweek("2024-01-01", 7)),
                   c("kivund_yearweek_sunday", "kivund_yearweek"))
  expect_identical(class(as_isoweek("2024-01-01")), "kivund_isoweek")
  expect_identical(class(as_epiweek("2024-01-01")), "kivund_epiweek")
  expect_equal(as.Date(as_yearweek("2024-01-03", 3L)), as.Date("2024-01-03"))
})

test_that("printing shows the kind of week and the labels", {
  expect_output(print(as_isoweek(c(a = "2024-01-01", b = NA))),
                "<ISO weeks: 2>\\s+a\\s+b\\s+2024-W01\\s+<NA>")
  expect_output(print(as_yearweek("2024-01-03", 3L)),
                "<year-weeks starting on Wednesday: 1>\\s+\\[1\\] 2024-W01")
  expect_output(print(as_epiweek(character())), "<epi weeks: 0>")
  expect_identical(names(as.Date(as_isoweek(c(a = "2024-01-01")))), "a")
  expect_output(print(data.frame(week = as_epiweek("2021-01-02"))), "2020-W53")
})

test_that("subsetting and combining keep the kind; mixing kinds is an error", {
  iso <- as_isoweek(c("2024-01-01", "2024-01-08", "2024-01-15"))
  epi <- as_epiweek("2024-01-08")
  expect_identical(class(iso[2:3]), class(iso))
  expect_identical(class(iso[[2]]), class(iso))
  expect_identical(class(rep(iso, 2)), class(iso))
  expect_identical(unique(c(iso, iso)), iso)
  expect_identical(format(c(iso[3], iso[1])), c("2024-W03", "2024-W01"))

  replaced <- iso
  replaced[1] <- iso[3]
  replaced[[2]] <- iso[3]
  replaced[3] <- NA
  expect_identical(format(replaced), c("2024-W03", "2024-W03", NA))

  mixed <- "kivund_error_mixed_kinds"
  expect_error(c(iso, epi), class = mixed)
  expect_error(iso[1] <- epi, class = mixed)
  expect_error(iso[[1]] <- epi, class = mixed)
  expect_error(iso[1] <- 5L, class = mixed)
  mon <- as_yearweek("2024-01-01", 1L)
  sun <- as_yearweek("2024-01-01", 7L)
  cnd <- tryCatch(c(mon, sun), error = identity)
  expect_s3_class(cnd, mixed)
  expect_identical(c(cnd$x_kind, cnd$y_kind),
                   c("year-weeks starting on Monday", "year-weeks starting on Sunday"))
  expect_error(c(iso, mon), class = mixed)
  expect_identical(class(c(mon, mon)), class(mon))
})

test_that("ordering, comparison and missingness work on the week indices", {
  w <- as_epiweek(c("2024-03-01", NA, "2023-01-01", "2024-01-01"))
  expect_identical(format(sort(w)), c("2023-W01", "2024-W01", "2024-W09"))
  expect_identical(order(w), c(3L, 4L, 1L, 2L))
  expect_identical(w > w[4], c(TRUE, NA, FALSE, FALSE))
  expect_identical(is.na(w), c(FALSE, TRUE, FALSE, FALSE))
})

test_that("the constructors are generics that other packages can extend", {
  # A class of another package: day numbers stored as text.
  stamp <- structure(c("18631", NA), class = "kivund_test_day_stamp")
  registerS3method("as_epiweek", "kivund_test_day_stamp",
                   function(x, ...) as_epiweek(.Date(as.numeric(unclass(x)))))
  expect_identical(as_epiweek(stamp), as_epiweek(.Date(c(18631, NA))))
  # Without a method, the default refuses it with a classed error.
  expect_error(as_isoweek(stamp), class = "kivund_error_argument")
  # Every kind of input reaches a method of each constructor.
  inputs <- list(as.Date("2021-01-04"), as.POSIXct("2021-01-04 12:00", tz = "UTC"),
                 as.POSIXlt("2021-01-04 12:00", tz = "UTC"), "2021-01-04", NA,
                 as_isoweek("2021-W01"), as_epiweek("2021-W01"), as_yearweek("2021-W02", 3))
  for (input in inputs) {
    expect_identical(format(as_isoweek(input)), if (is.na(input)) NA_character_ else "2021-W01",
                     info = class(input)[1])
    expect_s3_class(as_yearweek(input, "fri"), "kivund_yearweek_friday")
  }
  # Arguments a constructor does not take are refused, not dropped.
  expect_error(as_epiweek("2021-01-04", firstday = 2), class = "kivund_error_argument")
  expect_error(as_isoweek(as.Date("2021-01-04"), 3), class = "kivund_error_argument")
})
