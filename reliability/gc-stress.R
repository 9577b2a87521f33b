# The whole road from Dates to weeks and back, for every input storage and
# every shape of class tag, under gctorture: a collection at every
# allocation finds any object a routine forgot to protect. The test suite
# keeps a quick version (test-protect.R); this is the long one.
#
#   Rscript reliability/gc-stress.R
#
# Run from the package root with kivund on the library path.

suppressPackageStartupMessages(library(testthat))
library(kivund)
ns <- asNamespace("kivund")
helpers <- new.env(parent = ns)
sys.source(file.path("tests", "testthat", "helper-native.R"), envir = helpers)
local(envir = helpers, {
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


test_that("the public functions give the same results under gctorture", {
  run_all <- function() {
    w <- as_epiweek(c("2020-W53", "2021-01-05", NA))
    x <- .POSIXct(c(0, 1.6e9, NA, 1.7e9), tz = "America/New_York")
    list(w, format(w), as_yearweek(w, "wed"), make_isoweek(c(2020, 2021), c(53, 1)),
         week_year(w), week_number(w), week_start(w), week_end(w), w + 1L, w[2] - w[1],
         w >= "2021-W01", as_isoweek(x), as_isoweek(.POSIXct(c(0, 1.6e9), tz = "UTC")),
         as_epiweek(as.POSIXlt(x)), as.POSIXct(w, tz = "America/New_York"),
         tryCatch(as_isoweek("2021-W53"), error = conditionMessage),
         format(w, format = "W%V %G"), as_epiweek(c("202053", NA), format = "%G%V"))
  }
  expected <- run_all()
  gctorture(TRUE)
  got <- run_all()
  gctorture(FALSE)
  expect_identical(got, expected)
})
})
cat("gc stress passed\n")
