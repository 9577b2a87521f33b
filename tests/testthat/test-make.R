test_that("constructors build the weeks that the readers read", {
  years <- c(-1L, 0L, 1969L, 2015L, 2020L, 2021L, 10000L)
  for (case in list(list(make_isoweek, as_isoweek), list(make_epiweek, as_epiweek),
                    list(function(y, w) make_yearweek(y, w, "fri"),
                         function(x) as_yearweek(x, 5L)))) {
    make <- case[[1]]
    read <- case[[2]]
    for (year in years) {
      # The week before week 1 of the next year is the year's last.
      n <- week_number(make(year + 1, 1) - 1)
      built <- make(year, seq_len(n))
      expect_identical(format(built), format(read(format(built))))
      expect_identical(week_year(built), rep(as.integer(year), n))
      expect_identical(week_number(built), seq_len(n))
    }
  }
})

test_that("year and week recycle by the tidyverse rule, accept doubles and NA", {
  expect_identical(make_isoweek(2021, 1:3), as_isoweek(c("2021-W01", "2021-W02", "2021-W03")))
  expect_identical(make_isoweek(c(2020, 2021), c(53L, 1L)), as_isoweek(c("2020-W53", "2021-W01")))
  expect_identical(make_epiweek(c(2021, NA), c(NA, 1)), as_epiweek(c(NA, NA)))
  expect_identical(make_isoweek(NA, 1), as_isoweek(NA_character_))
  expect_identical(make_isoweek(integer(), 1), as_isoweek(character()))
  expect_error(make_isoweek(2020:2021, 1:3), "can't recycle `year` and `week`")
})

test_that("constructors refuse what is not a week, naming the element", {
  cases <- list(
    list(quote(make_isoweek(2021, c(1, 53))), "element 2 (year 2021, week 53) is not a week of ISO weeks"),
    list(quote(make_isoweek(2021, 0)), "week 0) is not a week"),
    list(quote(make_isoweek(2021, 1e9)), "is not a week of ISO weeks"),
    list(quote(make_epiweek(2021, 1.5)), "must be whole numbers"),
    list(quote(make_epiweek(c(2021, Inf), 1)), "element 2 (year Inf, week 1)"),
    list(quote(make_isoweek(1e9, 1)), "too far from 1970"),
    list(quote(make_isoweek("2021", 1)), "`year` must be whole numbers, not an object of class <character>"),
    list(quote(make_isoweek(2021, factor(1))), "`week` must be whole numbers")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
  }
})
