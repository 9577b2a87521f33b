# Days of each week that fall within a period of data: the partial first and
# last weeks of a data set, and the current week of a report.

# Weeks around year ends and weeks 53, periods that start or end mid-week.
# `week` is a label, or a date for the year-weeks (the week that holds it);
# the counts were worked out on a calendar.
coverage_cases <- data.frame(
  make = c(rep("as_isoweek", 8), rep("as_epiweek", 6), "wednesday", "saturday"),
  week = c("2020-W53", "2020-W53", "2020-W53", "2020-W53", "2021-W01", "2020-W52",
           "2026-W53", "2026-W51",
           "2020-W53", "2020-W53", "2021-W01", "2025-W53", "2020-W52", "2026-W50",
           "2020-12-31", "2021-01-01"),
  from = c("2020-12-31", "2020-12-01", "2021-01-01", "2020-12-01", "2020-12-01", "2020-12-27",
           "2026-12-30", "2026-12-03",
           "2020-12-01", "2021-01-02", "2020-12-31", "2025-12-31", "2020-12-27", "2026-12-03",
           "2021-01-01", "2020-12-01"),
  to = c("2021-03-01", "2021-01-01", "2021-01-01", "2021-02-01", "2021-01-03", "2021-03-01",
         "2027-01-02", "2026-12-16",
         "2021-01-01", "2021-03-01", "2021-01-03", "2026-01-01", "2021-03-01", "2026-12-16",
         "2021-01-04", "2020-12-31"),
  days = c(4L, 5L, 1L, 7L, 0L, 1L, 4L, 3L,
           6L, 1L, 1L, 2L, 0L, 4L,
           4L, 6L),
  stringsAsFactors = FALSE
)

make_case_weeks <- function(make, week) {
  switch(make,
         wednesday = as_yearweek(week, firstday = "Wednesday"),
         saturday = as_yearweek(week, firstday = 6),
         get(make)(week))
}

test_that("days covered match the calendar, scalar and per-week bounds alike", {
  for (make in unique(coverage_cases$make)) {
    cases <- coverage_cases[coverage_cases$make == make, ]
    w <- make_case_weeks(make, cases$week)
    from <- as.Date(cases$from)
    to <- as.Date(cases$to)
    # One bound per week.
    expect_identical(week_days_covered(w, from, to), cases$days, info = make)
    expect_identical(week_is_complete(w, from, to), cases$days == 7L, info = make)
    # The same, one week at a time with single bounds.
    one_by_one <- vapply(seq_along(w), function(i) week_days_covered(w[i], from[i], to[i]), 0L)
    expect_identical(one_by_one, cases$days, info = make)
  }
})

test_that("a report's period: the first and last weeks are partial, the rest whole", {
  # Data from Thursday 3 December to Wednesday 16 December 2026.
  iso <- as_isoweek(c(a = "2026-W48", b = "2026-W49", c = "2026-W50", d = "2026-W51",
                      e = "2026-W52", f = NA))
  expect_identical(week_days_covered(iso, as.Date("2026-12-03"), as.Date("2026-12-16")),
                   c(a = 0L, b = 4L, c = 7L, d = 3L, e = 0L, f = NA))
  # Epi weeks start on Sunday: 3 December is the fifth day of its week.
  epi <- as_epiweek(c("2026-W48", "2026-W49", "2026-W50", "2026-W51"))
  expect_identical(week_days_covered(epi, as.Date("2026-12-03"), as.Date("2026-12-16")),
                   c(3L, 7L, 4L, 0L))
  # An open side: only the end of the period cuts weeks short.
  expect_identical(week_days_covered(iso, to = as.Date("2026-12-16")),
                   c(a = 7L, b = 7L, c = 7L, d = 3L, e = 0L, f = NA))
  expect_identical(week_days_covered(iso, from = as.Date("2026-12-03")),
                   c(a = 0L, b = 4L, c = 7L, d = 7L, e = 7L, f = NA))
  expect_identical(week_is_complete(iso),
                   c(a = TRUE, b = TRUE, c = TRUE, d = TRUE, e = TRUE, f = NA))
  expect_identical(week_days_covered(unname(iso)[0], as.Date("2026-12-03")), integer())
  expect_identical(week_days_covered(as_isoweek(NA), as.Date("2026-12-03")), NA_integer_)
})

test_that("bounds are read as days: Dates, date-times in their own zone, and text", {
  w <- as_epiweek(c("2020-W52", "2020-W53", "2021-W01"))
  expected <- week_days_covered(w, as.Date("2020-12-24"), as.Date("2021-01-01"))
  expect_identical(expected, c(3L, 6L, 0L))
  # 23:30 on 1 January in New York is already 2 January in UTC.
  late <- as.POSIXct("2021-01-01 23:30", tz = "America/New_York")
  forms <- list(
    list(as.Date("2020-12-24") + 0.75, as.Date("2021-01-01") + 0.99),
    list("2020-12-24", "2021-01-01"),
    list(as.POSIXct("2020-12-24 00:00", tz = "UTC"), late),
    list(as.POSIXlt("2020-12-24 12:00", tz = "Asia/Tokyo"), as.POSIXlt(late)),
    list(structure(18620L, class = "Date"), structure(18628L, class = "Date"))
  )
  for (bounds in forms) {
    expect_identical(week_days_covered(w, bounds[[1]], bounds[[2]]), expected,
                     info = class(bounds[[1]])[[1]])
  }
  expect_identical(week_days_covered(w, as.Date(-Inf), as.Date(Inf)), c(7L, 7L, 7L))
  # Two times of one day: a period of that day, though the first is later.
  expect_identical(week_days_covered(w, as.Date("2020-12-31") + 0.9, as.Date("2020-12-31") + 0.1),
                   c(0L, 1L, 0L))
  expect_identical(week_days_covered(w, as.POSIXct("2020-12-31 22:00", tz = "UTC"),
                                     as.POSIXct("2020-12-31 02:00", tz = "UTC")),
                   c(0L, 1L, 0L))
})

test_that("weeks at the ends of the week range count without overflow", {
  edges <- structure(c(.Machine$integer.max, -.Machine$integer.max), class = "kivund_isoweek")
  expect_identical(week_days_covered(edges), c(7L, 7L))
  expect_identical(week_days_covered(edges, as.Date("2026-01-01")), c(7L, 0L))
  expect_identical(week_days_covered(edges, to = as.Date("2026-01-01")), c(0L, 7L))
})

test_that("bad bounds are classed errors", {
  w <- as_isoweek(c("2026-W49", "2026-W50", "2026-W51"))
  d <- as.Date("2026-12-10")
  bad <- list(
    from_after_to = quote(week_days_covered(w, "2026-12-20", "2026-12-16")),
    after_at_one_week = quote(week_days_covered(w, d, d + c(1, -1, 1))),
    missing_from = quote(week_days_covered(w, NA)),
    missing_date = quote(week_days_covered(w, as.Date(NA))),
    missing_in_vector = quote(week_is_complete(w, to = d + c(1, NA, 1))),
    wrong_length = quote(week_days_covered(w, d + 0:1)),
    empty_bound = quote(week_days_covered(w, d[0])),
    day_count = quote(week_days_covered(w, 20000)),
    week_bound = quote(week_days_covered(w, to = w[1])),
    factor_bound = quote(week_days_covered(w, factor("2026-12-01"))),
    open_the_wrong_way = quote(week_days_covered(w, to = -Inf)),
    from_infinity = quote(week_days_covered(w, Inf)),
    not_weeks = quote(week_days_covered(as.Date("2026-12-10"), d))
  )
  for (name in names(bad)) {
    expect_error(eval(bad[[name]]), class = "kivund_error_argument", info = name)
  }
  err <- tryCatch(week_days_covered(w, to = d + c(1, NA, 1)), error = identity)
  expect_identical(c(err$arg, err$position), c("to", "2"))
  # A date-time R has no date for is out of range, not missing.
  err <- expect_error(week_days_covered(w, .POSIXct(1e18)), class = "kivund_error_out_of_range")
  expect_identical(err$arg, "from")
  err <- expect_error(week_days_covered(w, to = .POSIXct(c(0, -1e18, 0), tz = "UTC")),
                      class = "kivund_error_out_of_range")
  expect_identical(c(err$arg, err$position), c("to", "2"))
  # Text is checked for its layout before it is read: a megabyte, or an
  # invalid byte, is text that is not a date.
  for (text in c("2026-W50", "2026-02-30", "2026-12-01 junk", "12/01/2026", "", strrep("2", 1e6),
                 "2026-12-0\xff", "2026-12-01\n")) {
    expect_error(week_days_covered(w, text), class = "kivund_error_unreadable", info = text)
    expect_error(week_days_covered(w, to = text), class = "kivund_error_argument", info = text)
  }
})

test_that("days covered agree with counting the days of each week on random weeks", {
  set.seed(20261217)
  kinds <- c(list(as_isoweek, as_epiweek),
             lapply(1:7, function(f) function(x) as_yearweek(x, firstday = f)))
  for (make in kinds) {
    days <- as.Date("1900-01-01") + sample(0:120000, 300, replace = TRUE)
    w <- make(days)
    # Bounds up to two weeks either side of each week, some of them open.
    # Times within a day count their whole day.
    first_day <- days + sample(-14:10, 300, replace = TRUE)
    from <- first_day + runif(300)
    to <- first_day + sample(0:20, 300, replace = TRUE) + runif(300)
    from[sample(300, 20)] <- -Inf
    to[sample(300, 20)] <- Inf
    reference <- vapply(seq_along(w), function(i) {
      week_days <- as.numeric(seq(week_start(w[i]), week_end(w[i]), by = "day"))
      sum(week_days >= floor(as.numeric(from[i])) & week_days <= floor(as.numeric(to[i])))
    }, 0L)
    expect_identical(week_days_covered(w, from, to), reference)
    expect_true(any(reference == 0L) && any(reference == 7L) && any(reference %in% 1:6))
  }
})

test_that("the documented epi curve draws its partial weeks lighter", {
  skip_if_not_installed("ggplot2")
  counts <- data.frame(week = as_epiweek(c("2020-W50", "2020-W51", "2020-W52", "2020-W53")),
                       cases = c(3L, 8L, 12L, 5L))
  first <- as.Date("2020-12-09")  # a Wednesday
  last <- as.Date("2021-01-02")   # the Saturday that ends 2020-W53
  p <- ggplot2::ggplot(counts, ggplot2::aes(week, cases,
                                            alpha = week_is_complete(week, first, last))) +
    ggplot2::geom_col() +
    ggplot2::scale_alpha_manual(values = c(`TRUE` = 1, `FALSE` = 0.4))
  expect_identical(ggplot2::layer_data(p)$alpha, c(0.4, 1, 1, 1))
})
