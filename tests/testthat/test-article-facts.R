# The facts that the article "Choosing and using weeks"
# (vignettes/articles/choosing-weeks.Rmd) states in its prose, built from the
# same inputs as the article: if one of these fails, the article says
# something untrue.

# The three kinds the article compares, as it makes them, with the first
# weekday of each as POSIXlt counts weekdays (0 is Sunday).
article_kinds <- list(
  ISO = function(x) as_isoweek(x),
  MMWR = function(x) as_epiweek(x),
  `Saturday start` = function(x) as_yearweek(x, firstday = "Saturday")
)
article_first_weekday <- c(ISO = 1, MMWR = 0, `Saturday start` = 6)

article_weekday <- function(date) as.POSIXlt(date)$wday
article_calendar_year <- function(date) as.POSIXlt(date)$year + 1900
article_days <- function() seq(as.Date("1990-01-01"), as.Date("2059-12-31"), by = "day")

# The count of weeks of each year: the number of the week that holds 28 December.
article_weeks_in_year <- function(make, years) {
  week_number(make(as.Date(paste0(years, "-12-28"))))
}

# The article's cases of the package's simulated linelist (kivund::linelist:
# in the tests, `linelist` is the helper's small one), by MMWR week of
# onset, with the weeks without cases filled in: in all (`by = NULL`) or per
# region.
article_counts <- function(by = NULL) {
  for (pkg in c("dplyr", "tidyr")) skip_if_not_installed(pkg)
  onsets <- kivund::linelist[!is.na(kivund::linelist$onset), ]
  onsets$week <- as_epiweek(onsets$onset)
  counted <- dplyr::count(onsets, dplyr::across(dplyr::all_of(c(by, "week"))), name = "cases")
  if (is.null(by)) {
    tidyr::complete(counted, week = seq(min(week), max(week)), fill = list(cases = 0L))
  } else {
    tidyr::complete(counted, region, week = seq(min(week), max(week)),
                    fill = list(cases = 0L))
  }
}

article_population <- data.frame(region = c("North", "South"), population = c(120000, 85000))

test_that("each kind's weeks start on its first weekday, last seven days, and belong to the year of their fourth day", {
  days <- article_days()
  for (kind in names(article_kinds)) {
    weeks <- article_kinds[[kind]](days)
    expect_equal(unique(article_weekday(week_start(weeks))), article_first_weekday[[kind]],
                 label = paste(kind, "first weekdays"))
    expect_equal(unique(as.numeric(week_end(weeks) - week_start(weeks))), 6,
                 label = paste(kind, "days from start to end"))
    expect_equal(week_year(weeks), article_calendar_year(week_start(weeks) + 3),
                 label = paste(kind, "week-years"))
    # So week 1 is the week that holds 4 January.
    expect_equal(unique(week_number(article_kinds[[kind]](as.Date(paste0(1990:2059, "-01-04"))))),
                 1L, label = paste(kind, "weeks of 4 January"))
  }
})

test_that("Sunday 3 January 2021 is in ISO week 2020-W53 and in MMWR week 2021-W01", {
  sunday <- as.Date("2021-01-03")
  expect_equal(format(as_isoweek(sunday)), "2020-W53")
  expect_equal(format(as_epiweek(sunday)), "2021-W01")
})

test_that("a week-year differs from the calendar year only on 1 to 3 January and 29 to 31 December", {
  days <- article_days()
  for (kind in names(article_kinds)) {
    differs <- days[week_year(article_kinds[[kind]](days)) != article_calendar_year(days)]
    expect_setequal(format(differs, "%m-%d"),
                    c("01-01", "01-02", "01-03", "12-29", "12-30", "12-31"))
  }
})

test_that("a year has 53 weeks when it holds 53 of the fourth weekday, and the week of 28 December counts them", {
  days <- article_days()
  years <- 1990:2059
  count_weekday <- function(wday) {
    vapply(years, function(year) sum(article_weekday(days[article_calendar_year(days) == year]) == wday),
           integer(1))
  }
  for (kind in names(article_kinds)) {
    make <- article_kinds[[kind]]
    n_weeks <- article_weeks_in_year(make, years)
    # The same count from every day of those years: the weeks of each week-year.
    weeks <- unique(make(days))
    expect_equal(n_weeks, as.vector(table(factor(week_year(weeks), levels = years))),
                 label = paste(kind, "number of the week of 28 December"))
    fourth_weekday <- (article_first_weekday[[kind]] + 3) %% 7
    expect_equal(n_weeks, 52 + (count_weekday(fourth_weekday) == 53),
                 label = paste(kind, "weeks in a year"))
    # 71 years in every 400 have a week 53, whatever the kind.
    expect_equal(sum(article_weeks_in_year(make, 2000:2399) == 53), 71,
                 label = paste(kind, "years with a week 53 in 400"))
  }
})

test_that("2014 has a week 53 of MMWR weeks but not of ISO weeks, 2015 the other way round", {
  expect_equal(article_weeks_in_year(article_kinds$MMWR, 2014:2015), c(53, 52))
  expect_equal(article_weeks_in_year(article_kinds$ISO, 2014:2015), c(52, 53))
})

test_that("a label for week 53 of a 52-week year is refused as naming no week", {
  expect_error(as_isoweek("2021-W53"), class = "kivund_error_no_such_week")
})

test_that("52 weeks before 2021-W10 is 2020-W11, and 2020-W10 is 53 weeks before it", {
  w <- as_isoweek("2021-W10")
  expect_equal(format(w - 52), "2020-W11")
  expect_equal(w - make_isoweek(2020, 10), 53)
})

test_that("on the epi curve a date's line stands in its week's bar, a day and a half from the bar's left edge", {
  skip_if_not_installed("ggplot2")
  counts <- article_counts()
  measure <- as.Date("2021-01-11")
  holidays <- as.Date(c("2020-12-19", "2021-01-03"))
  holiday_weeks <- data.frame(week = seq(as_epiweek(holidays[1]), as_epiweek(holidays[2])))
  marked <- ggplot2::ggplot(counts, ggplot2::aes(week, cases)) +
    ggplot2::geom_tile(ggplot2::aes(x = week, y = 0, height = Inf), data = holiday_weeks,
                       width = 1, inherit.aes = FALSE) +
    ggplot2::geom_col() +
    ggplot2::geom_vline(xintercept = measure, linetype = "dashed")
  line <- ggplot2::layer_data(marked, 3)$xintercept
  # The measure's week, as a label marks it: where its bar stands.
  week <- ggplot2::layer_data(marked + ggplot2::geom_vline(xintercept = "2021-W02"), 4)$xintercept
  bars <- ggplot2::layer_data(marked, 2)
  bar <- bars[bars$x == week, ]
  expect_equal(nrow(bar), 1)
  expect_gt(line, bar$xmin)
  expect_lt(line, bar$xmax)
  # The middle of Monday, the second day of an MMWR week, from the week's left edge.
  expect_equal(line - (bar$x - 0.5), 1.5 / 7, tolerance = 1e-9)
})

test_that("the school holidays from 19 December to 3 January shade MMWR weeks 2020-W51 to 2021-W01", {
  holidays <- as.Date(c("2020-12-19", "2021-01-03"))
  holiday_weeks <- seq(as_epiweek(holidays[1]), as_epiweek(holidays[2]))
  expect_equal(format(holiday_weeks), c("2020-W51", "2020-W52", "2020-W53", "2021-W01"))
})

# The article's weekly rates and three-week moving sums: in base R over the
# completed weeks, and with dplyr's lag().
article_base_rates <- function(weekly) {
  base <- merge(as.data.frame(weekly), article_population, by = "region")
  base <- base[order(base$region, base$week), ]
  base$cases_3wk <- ave(base$cases, base$region,
                        FUN = function(x) as.vector(stats::filter(x, rep(1, 3), sides = 1)))
  base
}
article_dplyr_rates <- function(weekly) {
  `%>%` <- dplyr::`%>%`
  weekly %>%
    dplyr::left_join(article_population, by = "region") %>%
    dplyr::group_by(region) %>%
    dplyr::arrange(week, .by_group = TRUE) %>%
    dplyr::mutate(cases_3wk = cases + dplyr::lag(cases) + dplyr::lag(cases, 2)) %>%
    dplyr::ungroup()
}

test_that("after complete(), every region has a row for every week, so a moving sum over rows spans weeks", {
  base <- article_base_rates(article_counts("region"))
  for (region in c("North", "South")) {
    expect_equal(unique(diff(base$week[base$region == region])), 1L,
                 label = paste(region, "steps from row to row, in weeks"))
  }
})

test_that("dplyr's lag() gives the same three-week sums as base R's stats::filter()", {
  weekly <- article_counts("region")
  base <- article_base_rates(weekly)
  rates <- article_dplyr_rates(weekly)
  for (region in c("North", "South")) {
    expect_equal(as.numeric(rates$cases_3wk[rates$region == region]),
                 base$cases_3wk[base$region == region], label = paste(region, "sums"))
  }
})

test_that("slider over weeks as the index sums three weeks even when empty weeks have no row", {
  skip_if_not_installed("slider")
  weekly <- article_counts("region")
  rates <- article_dplyr_rates(weekly)
  `%>%` <- dplyr::`%>%`
  moving <- weekly %>%
    dplyr::filter(cases > 0) %>%
    dplyr::group_by(region) %>%
    dplyr::arrange(week, .by_group = TRUE) %>%
    dplyr::mutate(cases_3wk = slider::slide_index_dbl(cases, week, sum, .before = 2)) %>%
    dplyr::ungroup()
  # The rows dropped leave gaps that a window over rows would reach across.
  expect_lt(nrow(moving), nrow(weekly))
  both <- dplyr::inner_join(moving, rates, by = c("region", "week")) %>%
    dplyr::filter(!is.na(cases_3wk.y))
  expect_gt(nrow(both), 0)
  expect_equal(both$cases_3wk.x, as.numeric(both$cases_3wk.y))
})

test_that("a week compared with a date is refused from R 4.3, and before it compares unrelated numbers", {
  w <- as_epiweek(c("2020-W53", "2021-W01", "2021-W02"))
  d <- as.Date("2021-01-05")
  if (getRversion() >= "4.3.0") {
    expect_error(w == d, class = "kivund_error_mixed_kinds")
  } else {
    expect_warning(got <- w == d, "Incompatible methods")
    expect_equal(got, as.vector(unclass(w)) == as.numeric(d))
    # Wrong: the second week holds the date.
    expect_equal(got, c(FALSE, FALSE, FALSE))
  }
})

test_that("a week meets a date as the date's week or as the week's dates, with the same answer", {
  w <- as_epiweek(c("2020-W53", "2021-W01", "2021-W02"))
  d <- as.Date("2021-01-05")
  expect_equal(w == as_epiweek(d), c(FALSE, TRUE, FALSE))
  expect_equal(week_start(w) <= d & d <= week_end(w), c(FALSE, TRUE, FALSE))
  expect_equal(w >= as_epiweek(d), c(FALSE, TRUE, TRUE))
})

test_that("ISO and MMWR week 2021-W01 are different weeks, and combining them is refused", {
  iso <- as_isoweek("2021-W01")
  epi <- as_epiweek("2021-W01")
  expect_equal(week_start(iso), as.Date("2021-01-04"))
  expect_equal(week_start(epi), as.Date("2021-01-03"))
  expect_error(c(iso, epi), class = "kivund_error_mixed_kinds")
})

test_that("an MMWR week becomes the ISO week that starts the Monday after it, and 2026-W01 becomes 2025-W53", {
  epi_weeks <- unique(as_epiweek(article_days()))
  iso_weeks <- as_isoweek(epi_weeks)
  expect_equal(as.numeric(week_start(iso_weeks) - week_start(epi_weeks)),
               rep(1, length(epi_weeks)))
  expect_equal(format(as_epiweek(as_isoweek("2026-W01"))), "2025-W53")
})

test_that("relabelling MMWR counts as ISO weeks keeps the total but not the weekly counts of a recount", {
  onsets <- kivund::linelist$onset[!is.na(kivund::linelist$onset)]
  relabelled <- table(as_isoweek(as_epiweek(onsets)))
  recounted <- table(as_isoweek(onsets))
  # Sunday's cases are what moves to another week.
  expect_gt(sum(article_weekday(onsets) == 0), 0)
  expect_false(identical(relabelled, recounted))
  expect_equal(sum(relabelled), sum(recounted))
})
