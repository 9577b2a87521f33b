# Labels go out and come back exactly, in every kind of week.

kinds <- list(
  iso = function(x) as_isoweek(x),
  epi = function(x) as_epiweek(x),
  wednesday = function(x) as_yearweek(x, 3L),
  saturday = function(x) as_yearweek(x, "Sat")
)

test_that("every week of 1800 to 2200 reads back from its label, in every kind", {
  days <- seq(as.Date("1800-01-01"), as.Date("2200-12-31"), by = "day")
  for (kind in names(kinds)) {
    weeks <- unique(kinds[[kind]](days))
    labels <- format(weeks)
    expect_identical(kinds[[kind]](labels), weeks, info = kind)
    # Consecutive weeks: numbers count up by one within a week-year and
    # restart at 1 in the next one, whose first week holds its early January.
    number <- week_number(weeks)
    year <- week_year(weeks)
    expect_true(all(diff(number)[diff(year) == 0] == 1L), info = kind)
    expect_true(all(number[-1][diff(year) == 1] == 1L), info = kind)
    expect_true(all(number[-length(number)][diff(year) == 1] %in% 52:53), info = kind)
    fourth <- week_start(weeks) + 3
    expect_identical(year, as.integer(format(fourth, "%Y")), info = kind)
  }
})

test_that("week 53 exists only in the years that have it", {
  cases <- data.frame(
    label = c("2020-W53", "2015-W53", "2026-W53", "2021-W53", "2014-W53", "2020-W53"),
    kind = c("iso", "iso", "iso", "iso", "epi", "epi"),
    exists = c(TRUE, TRUE, TRUE, FALSE, TRUE, TRUE)
  )
  for (i in seq_len(nrow(cases))) {
    read <- function() kinds[[cases$kind[i]]](cases$label[i])
    if (cases$exists[i]) {
      expect_identical(format(read()), cases$label[i], info = cases$label[i])
    } else {
      expect_error(read(), class = "kivund_error_no_such_week")
    }
  }
  # The year after a 53-week year begins with its own week 1.
  expect_identical(format(as_isoweek("2020-W53") + 1L), "2021-W01")
  expect_identical(format(as_epiweek("2021-01-03")), "2021-W01")
})

test_that("all ISO 8601 week forms are read, and the day within the week is set aside", {
  forms <- c("2021-W05", "2021W05", "2021-W05-1", "2021-W05-7", "2021W051", "2021W057",
             "2021-02-01", "2021-02-07")
  for (kind in c("iso", "wednesday")) {
    weeks <- kinds[[kind]](forms)
    expect_identical(length(unique(weeks)), if (kind == "iso") 1L else 2L, info = kind)
  }
  expect_identical(format(as_isoweek(forms)), rep("2021-W05", length(forms)))
  # The day is counted from the grid's first day: epi day 1 is a Sunday.
  expect_identical(as_epiweek("2021-W05-1"), as_epiweek("2021-W05-7"))
})

test_that("malformed text is refused, naming the first bad element and its value", {
  bad <- c("2021-W00", "2021-W54", "2021-W5", "2021-W005", "2021-W05-0", "2021-W05-8",
           "2021-W05-", "2021W05-1", "2021-W051", "2021-w05", " 2021-W05", "2021-W05 ", "",
           "21-W05", "02021-W05", "+202-W05", "2021-02-30", "2021-13-01", "2021-1-01",
           "2021/02/01", "W05", "2021-W05x", "2021-Wab", "+2021-02-01", "１２３４-W01")
  # Week 00 and week 54 have the shape of a week: they are weeks no year has.
  no_such <- c("2021-W00", "2021-W54")
  for (value in bad) {
    cnd <- tryCatch(as_isoweek(c("2021-W01", NA, value)), error = identity)
    expect_s3_class(cnd, "kivund_error_unreadable")
    expect_identical(inherits(cnd, "kivund_error_no_such_week"), value %in% no_such, info = value)
    expect_identical(cnd[c("position", "value", "arg")], list(position = 3, value = value, arg = "x"),
                     info = value)
  }
  expect_identical(as_isoweek(c(NA_character_, "2021-W01"))[1], as_isoweek(NA_character_))
  expect_error(as_epiweek(c("2021-W01", "2021-W53")), class = "kivund_error_no_such_week")
})

test_that("years outside 0 to 9999 use the expanded form, up to the ends of the index range", {
  ends <- c(-.Machine$integer.max, -.Machine$integer.max + 1L, .Machine$integer.max - 1L,
            .Machine$integer.max)
  for (kind in names(kinds)) {
    template <- kinds[[kind]](as.Date(NA))
    weeks <- structure(ends, class = class(template))
    labels <- format(weeks)
    expect_true(all(grepl("^[-+][0-9]{8}-W[0-9]{2}$", labels)), info = kind)
    expect_identical(kinds[[kind]](labels), weeks, info = kind)
  }
  cases <- c("-0001-W52", "+10000-W01", "0000-W01", "9999-W52", "-10000-W10")
  expect_identical(format(as_isoweek(cases)), cases)
  # A sign with four digits is the same year as four digits alone.
  expect_identical(as_isoweek("+2021-W05"), as_isoweek("2021-W05"))
  expect_error(as_isoweek("+99999999-W01"), class = "kivund_error_out_of_range")
  expect_error(as_isoweek("+999999999999999999999-W01"), class = "kivund_error_out_of_range")
})

test_that("labels keep names and NA, and agree with format() and as.character()", {
  w <- as_epiweek(c(a = "2021-01-03", b = NA))
  expect_identical(format(w), c(a = "2021-W01", b = NA))
  expect_identical(as.character(w), format(w))
  expect_identical(format(unname(w)[0]), character())
  # Many repeats of a few weeks, and weeks spread too far apart to share a
  # table: both roads give the same labels.
  spread <- as_isoweek(c("1900-W01", "2100-W52", NA, "1900-W01"))
  expect_identical(format(spread), c("1900-W01", "2100-W52", NA, "1900-W01"))
})

test_that("firstday takes weekday names in any case, full or three letters", {
  for (name in c("Wednesday", "wed", "WED", "wEdNeSdAy")) {
    expect_identical(as_yearweek("2021-01-01", name), as_yearweek("2021-01-01", 3L), info = name)
  }
  expect_identical(class(make_yearweek(2021, 1, "sun")), class(as_yearweek(NA, 7)))
  for (bad in list("Wensday", "we", NA_character_, c("mon", "tue"), 0, 8, 2.5, TRUE)) {
    expect_error(as_yearweek("2021-01-01", bad), class = "kivund_error_argument")
  }
})

test_that("printing formats only what it shows, and says how much it left out", {
  w <- as_isoweek(rep(as.Date("2021-01-04"), 50))
  out <- capture.output(print(w, max = 3))
  expect_identical(out[1], "<ISO weeks: 50>")
  expect_match(out[2], "2021-W01 2021-W01 2021-W01$")
  expect_match(out[3], "omitted 47 entries")
  withr_max <- options(max.print = 5)
  on.exit(options(withr_max))
  expect_match(capture.output(print(w))[3], "omitted 45 entries")
})

test_that("factor() and table() show weeks in week order, empty weeks where asked", {
  w <- as_epiweek(c("2021-W02", "2020-W53", "2021-W02", NA))
  expect_identical(levels(factor(w)), c("2020-W53", "2021-W02"))
  expect_identical(levels(as.factor(w)), c("2020-W53", "2021-W02"))
  counts <- table(factor(w, levels = seq(min(w, na.rm = TRUE), max(w, na.rm = TRUE))))
  expect_identical(names(counts), c("2020-W53", "2021-W01", "2021-W02"))
  expect_identical(as.vector(counts), c(1L, 0L, 2L))
  expect_identical(as.vector(table(w)), c(1L, 2L))
})
