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
  cnd <- tryCatch(make_isoweek(2020:2021, 1:3), error = identity)
  expect_s3_class(cnd, "kivund_error_recycle")
  expect_identical(cnd$lengths, c(year = 2L, week = 3L))
})

test_that("constructors refuse what is not a week, naming the element", {
  cases <- list(
    list(quote(make_isoweek(2021, c(1, 53))), "kivund_error_no_such_week", 2),
    list(quote(make_isoweek(2021, 0)), "kivund_error_no_such_week", 1),
    list(quote(make_isoweek(2021, 1e9)), "kivund_error_no_such_week", 1),
    list(quote(make_epiweek(2021, 1.5)), "kivund_error_argument", 1),
    list(quote(make_epiweek(c(2021, Inf), 1)), "kivund_error_argument", 2),
    list(quote(make_isoweek(1e9, 1)), "kivund_error_out_of_range", 1),
    list(quote(make_isoweek("2021", 1)), "kivund_error_argument", NULL),
    list(quote(make_isoweek(2021, factor(1))), "kivund_error_argument", NULL)
  )
  for (case in cases) {
    cnd <- tryCatch(eval(case[[1]]), error = identity)
    expect_s3_class(cnd, case[[2]])
    expect_identical(cnd$position, case[[3]], info = deparse(case[[1]]))
  }
})
