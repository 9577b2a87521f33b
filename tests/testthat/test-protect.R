# Every routine once under gctorture: with a collection at every
# allocation, an object a routine forgot to protect is freed under it and
# the result differs or R crashes. reliability/gc-stress.R runs the longer
# version.

test_that("each routine keeps what it allocates protected", {
  # Every argument is made before the torture starts, so that only the
  # routines run under it: building them there (S3 dispatch, c()) would take
  # most of the time and test nothing of kivund's.
  days <- as_date_dbl(c(19723, NA, 0.5))
  named_day <- c(a = days[1])
  weeks <- structure(c(2818L, NA, -5L), class = "kivund_isoweek")
  extreme_weeks <- c(-.Machine$integer.max, NA, .Machine$integer.max)
  seconds <- c(0, 86399.5, NA, 1.7e9)
  zone <- learn_zone("Europe/London", -2, 3)
  text <- list(c("2021-W05", NA, "2021-01-01"), c("2021-W05", "2021-w05"), c("2021 W05", NA, "2021 W5"))
  layout_weeks <- c(2818L, NA)
  make_years <- c(2020, NA)
  midnights <- c(1, NA, 19000)
  fields <- list(c(1L, 40L, NA), c(0L, -1L, 1L), c(70L, 120L, 0L))
  convention_days <- c(18628, 18993, NA)
  convention_years <- c(2021, 2022, 2022)
  convention_weeks <- c(1, 54, 1)
  labels <- c("2021-W01", NA, "202153")
  rebin_groups <- c(2L, 1L, 2L, 1L)
  rebin_weeks <- c(2818L, 2818L, NA, 2830L)
  rebin_counts <- c(7, 3, 1, NA)
  profile <- c(1, 1, 1, 1, 1, 0.5, 0)
  many_groups <- list(c(1:600, 1:600), rep(c("a", "b"), 600))
  # One column of each type takes its own loop.
  group_columns <- list(list(as.double(c(1:1100, NA, NaN, -0))), list(rep(c("a", NA, "b"), 400)),
                        list(c(1:1100, NA)))
  calls <- list(
    function() .Call(C_as_grouped_week_from_date, days, "kivund_isoweek", 1L),
    function() .Call(C_as_grouped_week_from_date, days, "kivund_yearweek", 3L),
    function() .Call(C_as_grouped_week_from_plain_date, named_day, "kivund_epiweek", 7L),
    function() .Call(C_as_date_from_yearweek, weeks, 2L),
    function() .Call(C_format_week_labels, weeks, 1L),
    function() .Call(C_format_week_labels, extreme_weeks, 1L),
    function() .Call(C_parse_week_text, text[[1]], 1L, NULL),
    function() .Call(C_parse_week_text, text[[2]], 7L, NULL),
    function() .Call(C_parse_week_text, text[[3]], 3L, "%G W%V"),
    function() .Call(C_format_week_layout, layout_weeks, 6L, "W%V/%G"),
    function() .Call(C_week_label_part, weeks, 1L, 0L),
    function() .Call(C_make_weeks, make_years, 53L, 1L, 2),
    function() .Call(C_shift_weeks, weeks, 1.5),
    function() .Call(C_group_utc_seconds, seconds, 1L),
    function() .Call(C_utc_day_span, seconds),
    function() .Call(C_group_zoned_seconds, seconds, zone, 1L),
    function() .Call(C_zoned_midnights, midnights, zone),
    function() .Call(C_group_posixlt_dates, fields[[1]], fields[[2]], fields[[3]], 7L),
    function() .Call(C_days_of_week_numbers, convention_years, convention_weeks, 1L, 7L),
    function() .Call(C_count_week_conventions, convention_days, convention_years, convention_weeks,
                     c(0L, 1L, 2L), c(1L, 7L, 1L)),
    function() .Call(C_read_week_numbers, labels),
    function() .Call(C_rebin_counts, rebin_groups, 2L, rebin_weeks, NULL, 1L, rebin_counts, NULL, 7L,
                     TRUE, NULL),
    function() .Call(C_rebin_counts, rebin_groups, 2L, rebin_weeks, NULL, 1L, rebin_counts, profile, 7L,
                     TRUE, c(2L, 4L, 1L, 3L)),
    function() .Call(C_rebin_counts, rep(1L, 3), 1L, days, days + 3, 0L, c(1, 2, 3), NULL, 3L,
                     FALSE, NULL),
    function() .Call(C_group_ids, many_groups),
    function() .Call(C_group_ids, group_columns[[1]]),
    function() .Call(C_group_ids, group_columns[[2]]),
    function() .Call(C_group_ids, group_columns[[3]])
  )
  expected <- lapply(calls, function(call) call())
  tortured <- function(call) {
    gctorture(TRUE)
    on.exit(gctorture(FALSE))
    call()
  }
  got <- lapply(calls, tortured)
  expect_identical(got, expected)
})
