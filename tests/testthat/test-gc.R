test_that("the whole path gives the same results under gctorture", {
  days <- c(19723, NA, -4, 1e10, 0.5, -2147483647, 2147483647)
  inputs <- list(double = as_date_dbl(days),
                 integer = as_date_int(days[!is.na(days) & days %% 1 == 0 & abs(days) < 2^31]),
                 empty = as_date_int(integer()))
  # firstday and type together cover each tag shape: the single ISO and epi
  # classes and the year-week pair.
  requests <- list(list("kivund_isoweek", 1L), list("kivund_epiweek", 7L),
                   list("kivund_yearweek", 1L), list("", 4L), list(NA_character_, 7L))
  run_all <- function() {
    out <- list()
    for (input in inputs) {
      for (request in requests) {
        weeks <- group_weeks(input, request[[1]], request[[2]])
        out[[length(out) + 1]] <- list(weeks, yearweek_starts(weeks, request[[2]]),
                                       isoweek_starts(weeks), epiweek_starts(weeks))
      }
    }
    out
  }
  expected <- run_all()
  gctorture(TRUE)
  got <- run_all()
  gctorture(FALSE)
  expect_identical(got, expected)
  expect_identical(length(got), length(inputs) * length(requests))
})
