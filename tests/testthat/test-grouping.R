test_that("dates group into the week that holds them, in either storage", {
  cases <- data.frame(
    day = c(0, -3, -4, 19723, 3, 2, 19723, 1e10, 2147483647, -2147483647),
    firstday = c(1L, 1L, 1L, 1L, 7L, 7L, 7L, 1L, 1L, 7L),
    week = c(0L, 0L, -1L, 2818L, 0L, -1L, 2817L, 1428571429L, 306783378L, -306783379L)
  )
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    info <- sprintf("day %.0f, firstday %d", case$day, case$firstday)
    expect_identical(unclass(group_weeks(as_date_dbl(case$day), firstday = case$firstday))[1],
                     case$week, info = info)
    if (abs(case$day) <= int32_max) {
      expect_identical(unclass(group_weeks(as_date_int(case$day), firstday = case$firstday))[1],
                       case$week, info = info)
    }
  }
})

test_that("fractions of a day fall into the week of the day that holds them", {
  x <- as_date_dbl(c(0.999, -0.5, -0.001, 6.999, 7, 1e-300))
  expect_identical(unclass(group_weeks(x, firstday = 4L))[seq_along(x)],
                   c(0L, -1L, -1L, 0L, 1L, 0L))
  # The day count is shifted before it is divided: -1e-300 + 4 rounds to 4,
  # so a day a hair before 1970-01-01 joins the week that starts on it.
  expect_identical(unclass(group_weeks(as_date_dbl(-1e-300), firstday = 4L)), 0L)
})

test_that("missing, non-finite and out-of-range days give NA", {
  doubles <- as_date_dbl(c(NA, NaN, Inf, -Inf, 1e11, -1e11, 1.51e10, 2^70))
  expect_identical(unclass(group_weeks(doubles))[seq_along(doubles)],
                   c(rep(NA_integer_, 5), NA, NA, NA))
  # A week index of exactly INT_MIN cannot be told from NA; one above it can.
  lowest <- as_date_dbl(c(-2^31 * 7 - 3, -2^31 * 7 + 4))
  expect_identical(unclass(group_weeks(lowest, firstday = 1L))[1:2],
                   c(NA, -2147483647L))
  # The highest representable week, and the first day past it.
  highest <- as_date_dbl(c(int32_max * 7 + 3, int32_max * 7 + 4))
  expect_identical(unclass(group_weeks(highest, firstday = 1L))[1:2],
                   c(2147483647L, NA))
  expect_identical(unclass(group_weeks(as_date_int(NA)))[1], NA_integer_)
})

test_that("the whole 32-bit range of integer days groups exactly", {
  days <- c(-2147483647L, -2147483646L, -2147483641L, -1L, 0L, 1L,
            2147483640L, 2147483646L, 2147483647L)
  for (f in 1:7) {
    expect_identical(unclass(group_weeks(as_date_int(days), firstday = f))[seq_along(days)],
                     ref_week_from_int(days, f), info = paste("firstday", f))
  }
})

test_that("the class tag follows firstday and the type string", {
  tag <- function(firstday, type) class(group_weeks(as_date_int(0L), type, firstday))
  pair <- function(day) c(paste0("kivund_yearweek_", day), "kivund_yearweek")
  weekdays <- c("monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday")
  expect_identical(tag(1L, "kivund_isoweek"), "kivund_isoweek")
  expect_identical(tag(7L, "kivund_epiweek"), "kivund_epiweek")
  for (type in list("kivund_yearweek", "kivund_epiweek", "KIVUND_ISOWEEK", "kivund_isoweek ",
                    NA_character_, c("kivund_yearweek", "kivund_isoweek"))) {
    expect_identical(tag(1L, type), pair("monday"), info = toString(type))
  }
  expect_identical(tag(1L, c("kivund_isoweek", "anything")), "kivund_isoweek")
  expect_identical(tag(7L, "kivund_isoweek"), pair("sunday"))
  expect_identical(tag(7L, NA_character_), pair("sunday"))
  for (f in 2:6) {
    for (type in c("kivund_isoweek", "kivund_epiweek", "")) {
      expect_identical(tag(f, type), pair(weekdays[f]), info = paste(f, type))
    }
  }
})

test_that("results are integer week vectors with only their class, inputs untouched", {
  x <- structure(c(a = 19723, b = 19724), class = "Date", tzone = "UTC", extra = 1)
  before <- unserialize(serialize(x, NULL))
  w <- group_weeks(x, "kivund_isoweek", 1L)
  expect_type(w, "integer")
  expect_identical(attributes(w), list(class = "kivund_isoweek"))
  expect_identical(x, before)

  xi <- structure(c(x = 19723L), class = "Date")
  firstday <- 7L
  w <- group_weeks(xi, "kivund_epiweek", firstday)
  expect_identical(attributes(w), list(class = "kivund_epiweek"))
  expect_identical(xi, structure(c(x = 19723L), class = "Date"))
  expect_identical(firstday, 7L)
})

test_that("empty dates give an empty tagged vector", {
  for (x in list(as_date_int(integer()), as_date_dbl(double()))) {
    w <- group_weeks(x, "kivund_isoweek", 1L)
    expect_identical(w, structure(integer(), class = "kivund_isoweek"))
  }
})

test_that("misuse raises the fixed errors, first fault first", {
  non_date <- "INTERNAL ERROR: C_as_grouped_week_from_date called on non-Date object."
  corrupted <- "Corrupted Date."
  bad_firstday <- "INTERNAL ERROR: Invalid firstday for kivund_yearweek object."
  cases <- list(
    list(x = 19723L, firstday = 1L, message = non_date),
    list(x = 19723L, firstday = 0L, message = non_date),
    list(x = structure(19723L, class = "Dates"), firstday = 1L, message = non_date),
    list(x = structure("2024-01-01", class = "Date"), firstday = 1L, message = corrupted),
    list(x = structure(TRUE, class = "Date"), firstday = 99L, message = corrupted),
    list(x = structure(list(1), class = "Date"), firstday = NA_integer_, message = corrupted),
    list(x = as_date_int(integer()), firstday = 0L, message = bad_firstday),
    list(x = as_date_int(1L), firstday = 8L, message = bad_firstday),
    list(x = as_date_dbl(1), firstday = -1L, message = bad_firstday),
    list(x = as_date_dbl(1), firstday = NA_integer_, message = bad_firstday),
    list(x = as_date_int(2147483647L), firstday = -2147483647L, message = bad_firstday)
  )
  for (case in cases) {
    expect_error(group_weeks(case$x, "kivund_isoweek", case$firstday),
                 case$message, fixed = TRUE, info = deparse(case$x))
  }
  # Date objects with extra classes are still Dates.
  expect_identical(unclass(group_weeks(structure(0L, class = c("mine", "Date")))), 0L)
})

test_that("empty type or firstday vectors are refused, not read past their end", {
  expect_error(group_weeks(as_date_int(1L), "kivund_isoweek", integer()),
               "INTERNAL ERROR: C_as_grouped_week_from_date called with an empty firstday.",
               fixed = TRUE)
  expect_error(group_weeks(as_date_int(1L), character(), 1L),
               "INTERNAL ERROR: C_as_grouped_week_from_date called with an empty type.",
               fixed = TRUE)
  # A non-Date is reported before an empty firstday, and a corrupted Date
  # before an empty type.
  expect_error(group_weeks(1L, "kivund_isoweek", integer()), "non-Date object", fixed = TRUE)
  expect_error(group_weeks(structure("x", class = "Date"), character(), 1L),
               "Corrupted Date.", fixed = TRUE)
})
