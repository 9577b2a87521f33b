test_that("routines keep what they allocate protected under gctorture", {
  x <- as_date_dbl(c(19723, NA, -4, 1e10))
  expected <- list(group_weeks(x, "kivund_isoweek", 1L), group_weeks(x, "", 3L),
                   isoweek_starts(c(2818L, NA)), yearweek_starts(c(1L, 2L), 5L))
  gctorture(TRUE)
  got <- list(group_weeks(x, "kivund_isoweek", 1L), group_weeks(x, "", 3L),
              isoweek_starts(c(2818L, NA)), yearweek_starts(c(1L, 2L), 5L))
  gctorture(FALSE)
  expect_identical(got, expected)
})
