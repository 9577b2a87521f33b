# Weekly values of ISO seasons 2018/19 to 2026/27 in two regions, with some
# weeks missing and some NA; 2020/21 and 2026/27 have a week 53.
baseline_data <- function() {
  set.seed(53)
  weeks <- seq(make_season_isoweek(2018, 40), make_season_isoweek(2026, 20), by = 1)
  data <- data.frame(week = rep(weeks, 2), region = rep(c("east", "west"), each = length(weeks)),
                     cases = rpois(2 * length(weeks), 30))
  data$cases[sample(nrow(data), 20)] <- NA
  data[-sample(nrow(data), 30), ]
}

# The band for one region and week number, straight from its definition.
reference_band <- function(data, region, number, earlier, probs) {
  values <- vapply(earlier, function(season) {
    week <- make_season_isoweek(season, number, week53 = "na")
    if (is.na(week)) {
      around <- make_season_isoweek(season, 53, week53 = "previous") + 0:1
      found <- data$cases[data$region == region & data$week %in% around]
      found <- found[!is.na(found)]
      return(if (length(found)) mean(found) else NA_real_)
    }
    found <- data$cases[data$region == region & data$week == week]
    if (length(found)) as.double(found) else NA_real_
  }, 0)
  values <- values[!is.na(values)]
  if (!length(values)) return(c(seasons = 0, mean = NA, median = NA, min = NA, max = NA, q10 = NA, q90 = NA))
  c(seasons = length(values), mean = mean(values), median = stats::median(values), min = min(values),
    max = max(values), q10 = unname(stats::quantile(values, 0.1)), q90 = unname(stats::quantile(values, 0.9)))
}

test_that("the band holds each week's summaries over the earlier seasons, week 53 by its neighbours", {
  data <- baseline_data()
  band <- season_baseline(data, week, cases, region, probs = c(0.1, 0.9))
  expect_named(band, c("region", "week", "seasons", "mean", "median", "min", "max", "q10", "q90"))
  # Every week of the latest season, 2026/27 (53 weeks), for each region.
  expect_identical(grid_problems(band, "week", "region", "2026-W40", "2027-W39"), character())
  expect_identical(nrow(band), 2L * 53L)
  for (i in seq_len(nrow(band))) {
    ref <- reference_band(data, band$region[i], week_number(band$week[i]), 2021:2025, c(0.1, 0.9))
    expect_equal(unlist(band[i, names(ref)]), ref, label = format(band$week[i]))
  }
  # No notch: at week 53 every earlier season gives a value.
  w53 <- band[format(band$week) == "2026-W53", ]
  expect_identical(w53$seasons, c(5L, 5L))
})

test_that("infinite values are summarised as quantile() and median() take them, not as NaN", {
  data <- baseline_data()
  data$cases <- as.double(data$cases)
  set.seed(7)
  data$cases[sample(which(!is.na(data$cases)), 120)] <- rep(c(Inf, -Inf), 60)
  band <- season_baseline(data, week, cases, region, probs = c(0.1, 0.9))
  for (i in seq_len(nrow(band))) {
    ref <- reference_band(data, band$region[i], week_number(band$week[i]), 2021:2025, c(0.1, 0.9))
    expect_equal(unlist(band[i, names(ref)]), ref, label = format(band$week[i]))
  }
})

test_that("week 53 is compared as `week53` says; seasons and the season are chosen", {
  data <- data.frame(week = seq(make_season_isoweek(2019, 40), make_season_isoweek(2021, 39), by = 1))
  data$cases <- as.numeric(week_number(data$week)) + 100 * (week_season_year(data$week) - 2019)
  at53 <- function(...) {
    band <- season_baseline(data, week, cases, season = "2020/21", seasons = 1, ...)
    unlist(band[format(band$week) == "2020-W53", c("seasons", "mean")])
  }
  # 2019/20 has no week 53: its W52 is 52, the week after, 2020-W01, is 1.
  expect_identical(at53(), c(seasons = 1, mean = 26.5))
  expect_identical(at53(week53 = "previous"), c(seasons = 1, mean = 52))
  expect_identical(at53(week53 = "next"), c(seasons = 1, mean = 1))
  expect_identical(at53(week53 = "none"), c(seasons = 0, mean = NA))
  # The season with week 53 as a baseline for one without: its W53 is
  # left out, and W52 and W01 meet their own numbers.
  later <- season_baseline(data, week, cases, seasons = "2020-21")
  expect_identical(nrow(later), 52L)
  expect_identical(later$mean[week_number(later$week) %in% c(52, 1)], c(152, 101))
  # Seasons given by name, in any order; a season before the data gives nothing.
  some <- season_baseline(data, week, cases, season = 2021, seasons = c("2019/20", "2015/16"))
  expect_identical(unique(some$seasons), 1L)
  expect_identical(some$max, as.numeric(week_number(some$week)))
})

test_that("the band is drawn on a season axis without a notch", {
  skip_if_not_installed("ggplot2")
  band <- season_baseline(baseline_data(), week, cases, region)
  plot <- ggplot2::ggplot(band[band$region == "east", ], ggplot2::aes(week, ymin = min, ymax = max)) +
    ggplot2::geom_ribbon() + scale_x_week(season = 40)
  built <- ggplot2::layer_data(plot)
  expect_identical(nrow(built), 53L)
  expect_false(anyNA(built$ymin))
  expect_equal(sort(built$x), 1:53)
})

test_that("the band of a real series runs through its week 53", {
  dengue <- dengue_weekly()
  weekly <- complete_season_weeks(dengue[c("week", "dated_by", "cases")], week, dated_by,
                                  fill = list(cases = 0L))
  band <- season_baseline(weekly, week, cases, dated_by, seasons = 2)
  # 2009/10, the latest season, against 2007/08 and 2008/09, from the dates
  # alone: a week is compared with the week of the same number in each
  # earlier season, and week 53, which neither has, with the mean of their
  # week 52 and the week after it.
  ref <- dengue_weekly_reference(dengue)
  ref$season <- ref$year - (ref$number < 40L)
  latest <- ref[ref$season == 2009L, ]
  expect_identical(paste(band$dated_by, format(band$week)),
                   paste(latest$dated_by, sprintf("%d-W%02d", latest$year, latest$number)))
  earlier <- function(series, season, number) {
    values <- ref$cases[ref$dated_by == series & ref$season == season & ref$number == number]
    if (number == 53L && !length(values)) {
      around <- ref$dated_by == series & ref$season == season & ref$number %in% c(52L, 1L)
      values <- mean(ref$cases[around])
    }
    values
  }
  for (i in seq_len(nrow(latest))) {
    values <- vapply(2007:2008, earlier, 0, series = latest$dated_by[i], number = latest$number[i])
    expected <- c(seasons = 2, mean = mean(values), median = stats::median(values), min = min(values),
                  max = max(values), q25 = unname(stats::quantile(values, 0.25)),
                  q75 = unname(stats::quantile(values, 0.75)))
    expect_equal(unlist(band[i, names(expected)]), expected,
                 label = paste(band$dated_by[i], format(band$week[i])))
  }
  # Without a rule for week 53 the band would pinch there: no earlier season
  # has one.
  bare <- season_baseline(weekly, week, cases, dated_by, seasons = 2, week53 = "none")
  expect_identical(bare$seasons[format(bare$week) == "2009-W53"], c(0L, 0L))
})

test_that("season_baseline() refuses what it can't summarise", {
  data <- baseline_data()
  cases <- list(
    list(quote(season_baseline(data, week, region)), "kivund_error_argument", "value"),
    list(quote(season_baseline(data, cases, cases)), "kivund_error_argument", "week"),
    list(quote(season_baseline(data, week, cases)), "kivund_error_argument", "data"),
    list(quote(season_baseline(data, week, cases, region, seasons = "2026/27")), "kivund_error_argument", "seasons"),
    list(quote(season_baseline(data, week, cases, region, seasons = 0)), "kivund_error_argument", "seasons"),
    list(quote(season_baseline(data, week, cases, region, seasons = "2026/28")), "kivund_error_unreadable", "seasons"),
    list(quote(season_baseline(data, week, cases, region, season = c(2020, 2021))), "kivund_error_argument", "season"),
    list(quote(season_baseline(data, week, cases, region, probs = 1.5)), "kivund_error_argument", "probs"),
    list(quote(season_baseline(data, week, cases, region, week53 = "skip")), "kivund_error_argument", "week53"),
    list(quote(season_baseline(data, week, cases, region, start = 53)), "kivund_error_argument", "start")
  )
  for (case in cases) {
    err <- expect_error(eval(case[[1]]), class = case[[2]])
    expect_identical(err$arg, case[[3]], label = deparse(case[[1]]))
  }
})
