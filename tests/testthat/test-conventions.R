# References for every week convention, written from POSIXlt's fields and
# strftime() alone: the year and week number each gives a date, and the
# first and last day of that week.
reference_systems <- list(
  isoweek = list("grid", 1L), epiweek = list("grid", 7L),
  yearweek_tuesday = list("grid", 2L), yearweek_wednesday = list("grid", 3L),
  yearweek_thursday = list("grid", 4L), yearweek_friday = list("grid", 5L),
  yearweek_saturday = list("grid", 6L),
  weeknum_sunday = list("weeknum", 7L), weeknum_monday = list("weeknum", 1L),
  "%U" = list("strftime", 7L), "%W" = list("strftime", 1L)
)

reference_week <- function(days, system) {
  numbering <- reference_systems[[system]][[1]]
  f <- reference_systems[[system]][[2]]
  lt <- as.POSIXlt(days)
  weekday <- (lt$wday + 6L) %% 7L + 1L  # 1 Monday ... 7 Sunday
  start <- days - (weekday - f) %% 7L   # the first day of its week on f's grid
  year <- lt$year + 1900L
  if (numbering == "grid") {
    # A week belongs to the year of its fourth day, numbered from that
    # year's first such week.
    fourth <- as.POSIXlt(start + 3L)
    return(list(year = fourth$year + 1900L, week = fourth$yday %/% 7L + 1L, first = start,
                last = start + 6L))
  }
  jan1 <- days - lt$yday
  dec31 <- as.Date(sprintf("%04d-12-31", year))
  first <- structure(pmax(as.double(start), as.double(jan1)), class = "Date")
  last <- structure(pmin(as.double(start) + 6, as.double(dec31)), class = "Date")
  week <- if (numbering == "weeknum") {
    # Week 1 holds 1 January; the week number is one more than the whole
    # weeks between the start of 1 January's week and the date's.
    jan1_weekday <- (weekday - 1L - lt$yday) %% 7L + 1L
    (lt$yday + (jan1_weekday - f) %% 7L) %/% 7L + 1L
  } else {
    as.integer(strftime(days, if (f == 7L) "%U" else "%W"))
  }
  list(year = as.integer(strftime(days, "%Y")), week = week, first = first, last = last)
}

test_that("the ISO reference is strftime's %G and %V", {
  days <- days_to_run("1900-01-01", "2100-12-31", 300)
  ref <- reference_week(days, "isoweek")
  expect_identical(ref$year, as.integer(strftime(days, "%G")))
  expect_identical(ref$week, as.integer(strftime(days, "%V")))
})

test_that("week_number_days() gives each week number its days, every day of 1900 to 2100", {
  days <- days_to_run("1900-01-01", "2100-12-31", 500)
  for (system in names(reference_systems)) {
    ref <- reference_week(days, system)
    got <- week_number_days(ref$year, ref$week, system)
    expect_identical(got$first, ref$first, info = system)
    expect_identical(got$last, ref$last, info = system)
  }
})

test_that("every day of a week number's days carries that number", {
  # Each week's days, listed from its first to its last, have the same
  # year and number in the reference: the days are exact, not only
  # enclosing.
  years <- c(1900L, 2000L, 2021L, 2022L, 2023L, 2028L, 2100L)
  for (system in names(reference_systems)) {
    for (year in years) {
      all_days <- seq(as.Date(sprintf("%d-01-01", year - 1L)), as.Date(sprintf("%d-12-31", year + 1L)), by = 1)
      ref <- reference_week(all_days, system)
      numbers <- sort(unique(ref$week[ref$year == year]))
      spans <- week_number_days(year, numbers, system)
      lengths <- as.integer(spans$last - spans$first) + 1L
      expect_identical(lengths, as.vector(table(ref$week[ref$year == year])[as.character(numbers)]),
                       info = paste(system, year))
    }
  }
})

test_that("week numbers a system lacks are errors that name the element", {
  cases <- list(
    list("%U", 2023, 0),             # 2023 starts on a Sunday: no week 0
    list("%W", 2024, 0),             # 2024 starts on a Monday
    list("%U", 2021, 53),
    list("weeknum_sunday", 2021, 0),
    list("weeknum_sunday", 2021, 54),  # week 54 only in leap years starting on Saturday
    list("weeknum_monday", 2000, 54),  # 2000 starts on a Saturday: week 54 is Sunday-start's
    list("isoweek", 2021, 53),
    list("epiweek", 2021, 53)
  )
  for (case in cases) {
    cnd <- tryCatch(week_number_days(c(case[[2]], case[[2]]), c(1, case[[3]]), case[[1]]),
                    error = identity)
    expect_s3_class(cnd, "kivund_error_no_such_week")
    expect_identical(cnd$position, 2L, info = paste(case, collapse = " "))
  }
  expect_identical(week_number_days(2000, 54, "weeknum_sunday")$first, as.Date("2000-12-31"))
  expect_identical(week_number_days(2012, 54, "weeknum_monday")$first, as.Date("2012-12-31"))
  expect_identical(week_number_days(c(2020, NA), c(NA, 1), "%U")$first, as.Date(c(NA, NA)))
  expect_error(week_number_days(2021, 1.5, "%U"), class = "kivund_error_argument")
  expect_error(week_number_days(2021, 1, "%V"), class = "kivund_error_argument")
  expect_error(week_number_days(2021:2022, 1:3, "%U"), class = "kivund_error_recycle")
})

test_that("week_convention() finds each convention alone, with its claim on the date", {
  days <- days_to_run("1900-01-01", "2100-12-31", 400)
  for (system in names(reference_systems)) {
    ref <- reference_week(days, system)
    found <- week_convention(days, ref$year, ref$week)
    expect_identical(found$system, system)
    expect_identical(found$date_is, "any day")
    expect_identical(found$rows, as.double(length(days)))
    for (end in c("first", "last")) {
      found <- week_convention(ref[[end]], ref$year, ref$week)
      expect_identical(found$system[[1]], system)
      expect_identical(found$date_is[[1]], paste(end, "day"), info = system)
    }
  }
})

test_that("week_convention() ranks the conventions that agree, best first", {
  # Saturdays of MMWR weeks in the spring of 2023, which starts on a
  # Sunday: WEEKNUM's and %U's Sunday weeks agree, and so do other grids;
  # the last-day claim and then the order of use rank them.
  saturdays <- as.Date("2023-03-04") + 7 * 0:10
  ref <- reference_week(saturdays, "epiweek")
  found <- week_convention(saturdays, ref$year, ref$week)
  expect_identical(found$system[1:3], c("epiweek", "weeknum_sunday", "%U"))
  expect_identical(found$date_is[1:3], rep("last day", 3))
  expect_identical(found$date_is[-(1:3)], rep("any day", nrow(found) - 3))
  expect_identical(found$system[-(1:3)], c("isoweek", "%W", "yearweek_tuesday", "yearweek_wednesday"))
  expect_output(print(found), "don't tell them apart")
  # The turn of the year sets them apart.
  saturdays <- c(saturdays, as.Date("2022-01-01"))
  ref <- reference_week(saturdays, "epiweek")
  expect_identical(week_convention(saturdays, ref$year, ref$week)$system[[1]], "epiweek")
  expect_false("weeknum_sunday" %in% week_convention(saturdays, ref$year, ref$week)$system)
})

test_that("rows that fit no convention are listed and explained, or an error", {
  days <- as.Date("2021-03-01") + 0:99
  ref <- reference_week(days, "isoweek")
  year <- ref$year
  week <- ref$week
  week[c(5, 60)] <- c(54, 30)
  cnd <- tryCatch(week_convention(days, year, week), error = identity)
  expect_s3_class(cnd, "kivund_error_no_convention")
  expect_identical(cnd$unmatched, c(5, 60))
  expect_identical(cnd$nearest$system[[1]], "isoweek")
  expect_match(conditionMessage(cnd), "week 54 of 2021, a week no convention has")
  expect_match(conditionMessage(cnd), "min_share = 0.98")

  found <- week_convention(days, year, week, min_share = 0.98)
  expect_identical(found$system[[1]], "isoweek")
  expect_identical(found$rows[[1]], 98)
  expect_identical(attr(found, "unmatched"), c(5, 60))
  expect_output(print(found), "2 rows fit no convention")

  # Week 53 of 2021: only the short-week numberings have it.
  cnd <- tryCatch(week_convention(as.Date("2021-06-01"), 2021, 53), error = identity)
  expect_s3_class(cnd, "kivund_error_no_convention")
  expect_match(conditionMessage(cnd), "a week of Excel WEEKNUM", fixed = TRUE)

  # Two conventions bound together.
  mixed_days <- as.Date("2020-12-20") + 0:27
  iso <- reference_week(mixed_days, "isoweek")
  epi <- reference_week(mixed_days, "epiweek")
  half <- seq_along(mixed_days) > 14
  cnd <- tryCatch(week_convention(mixed_days, ifelse(half, epi$year, iso$year),
                                  ifelse(half, epi$week, iso$week)), error = identity)
  expect_s3_class(cnd, "kivund_error_no_convention")
  expect_length(cnd$unmatched, 0)
})

test_that("labels, date-times and text dates are read for week_convention()", {
  day <- as.Date(c("2021-12-31", "2022-01-01", "2022-01-02", "2022-03-15", NA))
  labels <- list(c("2021-53", "2022-01", "2022-02", "2022-12", "2022-13"),
                 c("2021-W53", "2022W01", " 2022-W2 ", "2022w12", NA),
                 c("202153", "202201", "202202", "202212", "202213"),
                 c(202153, 202201, 202202, 202212, 202213),
                 factor(c("2021/53", "2022/1", "2022 2", "2022-12", "2022-13")))
  for (label in labels) {
    found <- week_convention(day, label = label)
    expect_identical(found$system, "weeknum_sunday")
    expect_equal(attr(found, "missing"), 1)
  }
  found <- week_convention(format(day), label = labels[[1]])
  expect_identical(found$system, "weeknum_sunday")
  found <- week_convention(as.POSIXct(c("2022-01-01 23:30", "2022-01-02 00:30"), tz = "Pacific/Auckland"),
                           label = c("2022-W01", "2022-W02"))
  expect_identical(found$system[[1]], "weeknum_sunday")
  w <- as_isoweek(as.Date("2021-01-01") + 0:3000)
  expect_identical(week_convention(week_start(w), label = w)$system, "isoweek")
  expect_identical(week_convention(week_start(w), label = w)$date_is, "first day")
})

test_that("week_convention() refuses what it can't read, by class", {
  d <- as.Date("2021-06-01")
  cases <- list(
    list(quote(week_convention(d, label = "2021-W1x")), "kivund_error_unreadable"),
    list(quote(week_convention(d, label = "21-W01")), "kivund_error_unreadable"),
    list(quote(week_convention(d, label = "202101x")), "kivund_error_unreadable"),
    list(quote(week_convention(d, label = "20211")), "kivund_error_unreadable"),
    list(quote(week_convention(d, 2021, 22, label = "2021-W22")), "kivund_error_argument"),
    list(quote(week_convention(d, 2021)), "kivund_error_argument"),
    list(quote(week_convention(d, 2021, 22.5)), "kivund_error_argument"),
    list(quote(week_convention(d, label = 202122.5)), "kivund_error_argument"),
    list(quote(week_convention(20210601, 2021, 22)), "kivund_error_argument"),
    list(quote(week_convention("2021-6-1", 2021, 22)), "kivund_error_unreadable"),
    list(quote(week_convention(d, 2021, 22, min_share = 0)), "kivund_error_argument"),
    list(quote(week_convention(as.Date(NA), 2021, 22)), "kivund_error_argument"),
    list(quote(week_convention(c(d, d), 2021:2023, 22)), "kivund_error_recycle"),
    list(quote(week_convention(c(d, d), label = c("2021-W22", "2021-W22", "2021-W23"))), "kivund_error_recycle"),
    list(quote(week_convention(d, 2021, 80)), "kivund_error_no_convention")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), class = case[[2]], info = deparse(case[[1]]))
  }
  cnd <- tryCatch(week_convention(as.Date(c("2021-06-01", "2021-06-02")), 2021, c(22, 22.5)),
                  error = identity)
  expect_identical(cnd$position, 2)
})
