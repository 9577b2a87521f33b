test_that("min, max, range, median and quantile give weeks of the same kind", {
  for (make in list(as_isoweek, as_epiweek, function(x) as_yearweek(x, 3))) {
    w <- make(c("2021-W05", "2021-W01", NA, "2021-W09", "2021-W02"))
    kind <- class(w)
    cases <- list(
      list(min(w), NA_integer_), list(min(w, na.rm = TRUE), unclass(w[2])),
      list(max(w, na.rm = TRUE), unclass(w[4])),
      list(range(w, na.rm = TRUE), unclass(w[c(2, 4)])),
      # `finite` as base R's range() takes it: weeks are never infinite, so
      # it drops the NAs, alone, with na.rm and with further weeks.
      list(range(w, finite = TRUE), unclass(w[c(2, 4)])),
      list(range(w, finite = TRUE, na.rm = FALSE), unclass(w[c(2, 4)])),
      list(range(w, finite = FALSE), rep(NA_integer_, 2)),
      list(range(w, "2020-W50", finite = TRUE), c(unclass(make("2020-W50")), unclass(w[4]))),
      list(min(w[1], "2021-W03"), unclass(make("2021-W03"))),
      list(median(w), NA_integer_),
      list(median(w, na.rm = TRUE), unclass(w[5])),  # lower of the two middle weeks
      list(median(w[c(1, 2, 4)]), unclass(w[1])),
      list(quantile(w, c(0, 0.5, 1), na.rm = TRUE, names = FALSE), unclass(w[c(2, 5, 4)])),
      list(quantile(w, 0.5, na.rm = TRUE, type = 3, names = FALSE), unclass(w[5]))
    )
    for (case in cases) {
      expect_identical(class(case[[1]]), kind)
      expect_identical(as.vector(unclass(case[[1]])), as.vector(case[[2]]))
    }
    expect_identical(names(quantile(w, na.rm = TRUE)), c("0%", "25%", "50%", "75%", "100%"))
    expect_error(quantile(w, na.rm = TRUE, type = 7), class = "kivund_error_argument")
    expect_error(range(w, finite = NA), class = "kivund_error_argument")
    # min() takes no `finite`: there it is one more value, as in base R.
    expect_error(min(w, finite = TRUE), class = "kivund_error_mixed_kinds")
    expect_error(min(w, as_yearweek("2021-W01", 6)), class = "kivund_error_mixed_kinds")
  }
})

test_that("summaries of no weeks behave as they do for Dates, and stay weeks", {
  w <- as_epiweek(character())
  expect_warning(m <- max(w), "no non-missing arguments to max")
  expect_identical(m, as_epiweek(NA_character_))
  expect_warning(r <- range(as_epiweek(NA_character_), na.rm = TRUE))
  expect_identical(r, as_epiweek(c(NA_character_, NA)))
  expect_identical(median(w), as_epiweek(NA_character_))
})

test_that("summary() shows weeks and NAs, alone and in a data frame", {
  w <- as_isoweek(c("2021-W05", "2021-W01", NA, "2021-W09", "2021-W02"))
  s <- summary(w)
  expect_identical(unclass(format(s)), c(Min. = "2021-W01", "1st Qu." = "2021-W01",
                                         Median = "2021-W02", "3rd Qu." = "2021-W05",
                                         Max. = "2021-W09", "NA's" = "1"))
  expect_output(print(s), "Min\\.\\s+1st Qu\\.\\s+Median.*\\n2021-W01 2021-W01 2021-W02")
  table <- summary(data.frame(week = w, n = 1:5))
  expect_true(any(grepl("Median :2021-W02", table[, 1])))
  expect_true(any(grepl("NA's   :1", table[, 1])))
  expect_false(any(grepl("NA's", summary(w[!is.na(w)]))))
})
