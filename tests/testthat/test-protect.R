# Every routine once under gctorture: with a collection at every
# allocation, an object a routine forgot to protect is freed under it and
# the result differs or R crashes. reliability/gc-stress.R runs the longer
# version.

test_that("each routine keeps what it allocates protected", {
  days <- as_date_dbl(c(19723, NA, 0.5))
  weeks <- structure(c(2818L, NA, -5L), class = "kivund_isoweek")
  seconds <- c(0, 86399.5, NA, 1.7e9)
  zone <- learn_zone("Europe/London", -2, 3)
  calls <- list(
    function() .Call(C_as_grouped_week_from_date, days, "kivund_isoweek", 1L),
    function() .Call(C_as_grouped_week_from_date, days, "kivund_yearweek", 3L),
    function() .Call(C_as_grouped_week_from_plain_date, c(a = days[1]), "kivund_epiweek", 7L),
    function() .Call(C_as_date_from_yearweek, weeks, 2L),
    function() .Call(C_format_week_labels, weeks, 1L),
    function() .Call(C_format_week_labels, c(-.Machine$integer.max, NA, .Machine$integer.max), 1L),
    function() .Call(C_parse_week_text, c("2021-W05", NA, "2021-01-01"), 1L, NULL),
    function() .Call(C_parse_week_text, c("2021-W05", "2021-w05"), 7L, NULL),
    function() .Call(C_parse_week_text, c("2021 W05", NA, "2021 W5"), 3L, "%G W%V"),
    function() .Call(C_format_week_layout, c(2818L, NA), 6L, "W%V/%G"),
    function() .Call(C_week_label_part, weeks, 1L, 0L),
    function() .Call(C_make_weeks, c(2020, NA), 53L, 1L, 2),
    function() .Call(C_shift_weeks, weeks, 1.5),
    function() .Call(C_group_utc_seconds, seconds, 1L),
    function() .Call(C_utc_day_span, seconds),
    function() .Call(C_group_zoned_seconds, seconds, zone, 1L),
    function() .Call(C_zoned_midnights, c(1, NA, 19000), zone),
    function() .Call(C_group_posixlt_dates, c(1L, 40L, NA), c(0L, -1L, 1L), c(70L, 120L, 0L), 7L)
  )
  expected <- lapply(calls, function(call) call())
  gctorture(TRUE)
  got <- lapply(calls, function(call) call())
  gctorture(FALSE)
  expect_identical(got, expected)
})
