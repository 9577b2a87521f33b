test_that("sequences step by whole weeks within one kind", {
  for (make in list(as_isoweek, as_epiweek, function(x) as_yearweek(x, "sat"))) {
    from <- make("2020-12-20")
    expect_identical(seq(from, from + 4L), from + 0:4)
    expect_identical(seq(from, format(from + 4L), by = 2), from + c(0L, 2L, 4L))
    expect_identical(seq(from, by = -1, length.out = 3), from - 0:2)
    expect_identical(seq(from, from + 6L, length.out = 4), from + c(0L, 2L, 4L, 6L))
    expect_identical(seq(from, along.with = 1:2), from + 0:1)
    expect_error(seq(from, from + 3L, length.out = 3), class = "kivund_error_argument")
  }
  w <- as_isoweek("2021-W01")
  expect_error(seq(w, as_epiweek("2021-W05")), class = "kivund_error_mixed_kinds")
  for (call in alist(seq(w, w + 3L, by = 0.5), seq(w[c(1, 1)], w), seq(w),
                     seq(min(c(w, NA)), w), seq(w, max(c(w, NA))))) {
    expect_error(eval(call), class = "kivund_error_argument", info = deparse(call))
  }
  # An NA end is named, with the usual cause and its fix.
  cnd <- tryCatch(seq(w, max(c(w, NA))), error = identity)
  expect_identical(cnd$arg, "to")
  expect_match(conditionMessage(cnd), "na.rm = TRUE", fixed = TRUE)
})

test_that("base vector functions keep the kind", {
  w <- as_epiweek(c(b = "2021-W03", a = "2021-W01", c = NA, d = "2021-W03"))
  kept <- list(rev(w), sort(w), sort(w, decreasing = TRUE), unique(w), rep(w, 2),
               rep(w, each = 2), head(w, 2), tail(w, 2), w[-1], w[[2]], split(w, c(1, 1, 2, 2))[[1]],
               c(w, w), as.list(w)[[1]], `length<-`(w, 6))
  for (value in kept) expect_identical(class(value), class(w))
  expect_identical(as.list(w), list(b = w[[1]], a = w[[2]], c = w[[3]], d = w[[4]]))
  expect_identical(order(w), c(2L, 1L, 4L, 3L))
  expect_identical(duplicated(w), c(FALSE, FALSE, FALSE, TRUE))
  expect_identical(match(w, w[4]), c(1L, NA, NA, 1L))
  expect_identical(w %in% "2021-W01", c(FALSE, TRUE, FALSE, FALSE))
  expect_identical(match("2021-W03", w), 1L)
  expect_identical(format(rev(w)), c(d = "2021-W03", c = NA, a = "2021-W01", b = "2021-W03"))
  expect_identical(is.na(w), c(b = FALSE, a = FALSE, c = TRUE, d = FALSE))
  expect_identical(as.data.frame(w)$w, unname(w))
  expect_identical(data.frame(week = w)$week, unname(w))
})

test_that("data frames sort by a week column in time order, with sort_by() where R has it", {
  # Epi 2020-W53 and 2021-W01 sort by time, not by their labels' text.
  d <- data.frame(week = as_epiweek(c("2021-W02", "2020-W53", NA, "2021-W01")), n = 1:4)
  expect_identical(d[order(d$week), "n"], c(2L, 4L, 1L, 3L))
  expect_identical(d[order(d$week, decreasing = TRUE), "n"], c(1L, 4L, 2L, 3L))
  skip_if(getRversion() < "4.4.0", "sort_by() is new in R 4.4")
  sorted <- sort_by(d, ~week)
  expect_identical(sorted$n, c(2L, 4L, 1L, 3L))
  expect_identical(class(sorted$week), class(d$week))
})

test_that("assignment and c() take the same kind, NA of any type and labels", {
  w <- as_isoweek(c("2021-W01", "2021-W02", "2021-W03"))
  w[1] <- NA_integer_
  w[[2]] <- NA_character_
  w[3] <- "2021-W10"
  expect_identical(format(w), c(NA, NA, "2021-W10"))
  w[2:3] <- as_isoweek(c("2021-W04", "2021-W05"))
  w[1] <- NA_real_
  expect_identical(format(w), c(NA, "2021-W04", "2021-W05"))
  expect_identical(format(c(w[2], NA, "2021-W20", "2021-01-04")),
                   c("2021-W04", NA, "2021-W20", "2021-W01"))
  expect_identical(class(c(w, NA)), "kivund_isoweek")
  expect_identical(c(w, NULL), w)
  expect_identical(c(a = w[2], NULL, b = w[2:3], "2021-W30"),
                   new_weeks(c(a = unclass(w)[[2]], b1 = unclass(w)[[2]], b2 = unclass(w)[[3]],
                               unclass(as_isoweek("2021-W30"))), w))
  for (bad in list(as_epiweek("2021-W01"), 5L, 2.5, as.Date("2021-01-04"), factor("a"))) {
    expect_error(w[1] <- bad, class = "kivund_error_mixed_kinds")
    expect_error(c(w, bad), class = "kivund_error_mixed_kinds")
  }
  cnd <- tryCatch(w[1] <- "2021-W60", error = identity)
  expect_s3_class(cnd, "kivund_error_no_such_week")
  expect_identical(cnd$arg, "value")
})

test_that("a week of another kind becomes the week that holds its fourth day", {
  expect_identical(format(as_isoweek(as_epiweek("2021-W01"))), "2021-W01")
  expect_identical(format(as_epiweek(as_isoweek("2020-W53"))), "2020-W53")
  # Every week of every kind lands on a week sharing at least four days.
  days <- seq(as.Date("2019-12-01"), as.Date("2021-02-01"), by = "day")
  for (from in 1:7) for (to in 1:7) {
    w <- unique(as_yearweek(days, from))
    moved <- as_yearweek(w, to)
    overlap <- 7 - abs(as.numeric(week_start(moved) - week_start(w)))
    expect_true(all(overlap >= 4), info = paste(from, to))
    expect_true(all(week_start(moved) <= week_start(w) + 3 & week_start(w) + 3 <= week_end(moved)),
                info = paste(from, to))
  }
  # Where the two grids start their week-years within a few days of each
  # other the labels carry over; next to New Year the week sharing most days
  # can belong to the other week-year.
  mid_year <- as_epiweek("2021-W24")
  expect_identical(format(as_isoweek(mid_year)), "2021-W24")
  expect_identical(format(as_epiweek(as_isoweek("2026-W01"))), "2025-W53")
})

test_that("cut() bins weeks into intervals of whole weeks", {
  w <- as_isoweek(c("2021-W01", "2021-W02", "2021-W10", NA))
  expect_identical(as.character(cut(w, 2)), c("2021-W01", "2021-W01", "2021-W06", NA))
  by_starts <- cut(w, breaks = c("2021-W01", "2021-W05"))
  expect_identical(levels(by_starts), c("2021-W01", "2021-W05"))
  expect_identical(as.integer(by_starts), c(1L, 1L, 2L, NA))
  expect_identical(cut(w, 2, labels = FALSE), c(1L, 1L, 2L, NA))
  expect_error(cut(w, 0.5), class = "kivund_error_argument")
  # A wrong `breaks` is blamed on `breaks`, not on the weeks.
  cnd <- tryCatch(cut(w, "month"), error = identity)
  expect_s3_class(cnd, "kivund_error_unreadable")
  expect_identical(cnd$arg, "breaks")
  # No weeks, or only NA: every element falls in no interval.
  expect_identical(cut(w[0], 2), factor(character()))
  expect_identical(cut(w[c(NA_integer_, NA_integer_)], 2), factor(c(NA, NA)))
})
