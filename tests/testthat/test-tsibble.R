# Weekly counts as tsibbles, from a linelist to a decomposition.

tsibble_kinds <- list(
  iso = as_isoweek,
  epi = as_epiweek,
  wednesday = function(x) as_yearweek(x, "Wed"),
  sunday = function(x) as_yearweek(x, "Sun")
)

# Cases per week and region, in the weeks that have any.
count_by_week <- function(cases, group) {
  cases <- cases[!is.na(cases$onset), ]
  cases$week <- group(cases$onset)
  keys <- unique(cases[c("week", "region")])
  keys$n <- vapply(seq_len(nrow(keys)), function(i) {
    sum(cases$week == keys$week[i] & cases$region == keys$region[i])
  }, integer(1))
  keys[order(keys$region, keys$week), ]
}

test_that("weekly counts of every kind make a tsibble with a one-week interval, and fill their gaps", {
  skip_if_not_installed("tsibble")
  skip_if_not_installed("dplyr")
  for (kind in names(tsibble_kinds)) {
    group <- tsibble_kinds[[kind]]
    counts <- count_by_week(linelist(), group)
    ts <- tsibble::as_tsibble(counts, index = week, key = region)
    expect_identical(format(tsibble::interval(ts)), "1W", info = kind)
    expect_identical(class(ts$week), class(group(as.Date(NA))), info = kind)
    expect_true(all(tsibble::has_gaps(ts)$.gaps), info = kind)

    full <- tsibble::fill_gaps(ts, n = 0L)
    expect_false(any(tsibble::has_gaps(full)$.gaps), info = kind)
    expect_identical(class(full$week), class(ts$week), info = kind)
    for (region in c("N", "S")) {
      mine <- full[full$region == region, ]
      seen <- counts$week[counts$region == region]
      expect_identical(mine$week, seq(min(seen), max(seen), by = 1), info = kind)
      expect_identical(sum(mine$n), sum(counts$n[counts$region == region]), info = kind)
      expect_identical(mine$n[match(seen, mine$week)], counts$n[counts$region == region],
                       info = kind)
    }

    # Weeks gathered into week-years, and into the weeks of another kind.
    by_year <- dplyr::summarise(tsibble::index_by(full, year = ~ week_year(.)), n = sum(n))
    expect_identical(sort(unique(by_year$year)), sort(unique(week_year(counts$week))), info = kind)
    expect_identical(sum(by_year$n), sum(counts$n), info = kind)
    by_iso <- dplyr::summarise(tsibble::index_by(full, iso = ~ as_isoweek(.)), n = sum(n))
    expect_s3_class(by_iso$iso, "kivund_isoweek")
    expect_identical(format(tsibble::interval(by_iso)), "1W", info = kind)
  }
})

test_that("sparser weeks have the interval of their gaps", {
  skip_if_not_installed("tsibble")
  weeks <- as_epiweek(c("2021-W01", "2021-W03", "2021-W07", "2021-W09"))
  ts <- tsibble::tsibble(week = weeks, n = 1:4, index = week)
  expect_identical(format(tsibble::interval(ts)), "2W")
  # W05 is missing between W03 and W07.
  expect_true(tsibble::has_gaps(ts)$.gaps)
  expect_identical(format(tsibble::fill_gaps(ts)$week),
                   c("2021-W01", "2021-W03", "2021-W05", "2021-W07", "2021-W09"))
  # One week has no interval to measure, as one date has none.
  one <- tsibble::tsibble(week = weeks[1], n = 1L, index = week)
  expect_identical(format(tsibble::interval(one)), "?")
})

test_that("feasts decomposes a weekly count with a yearly season", {
  skip_if_not_installed("tsibble")
  skip_if_not_installed("feasts")
  skip_if_not_installed("fabletools")
  # Three years of weekly counts with a winter peak.
  weeks <- seq(as_isoweek("2018-W01"), as_isoweek("2020-W52"), by = 1)
  t <- seq_along(weeks)
  counts <- tsibble::tsibble(week = weeks, n = 50 + 20 * cos(2 * pi * t / 52.18) + t / 10,
                             index = week)
  fit <- fabletools::model(counts, stl = feasts::STL(n))
  parts <- fabletools::components(fit)
  expect_identical(parts$week, weeks)
  expect_true("season_year" %in% names(parts))
  expect_equal(parts$trend + parts$season_year + parts$remainder, counts$n)
  # The season carries the winter peak, the trend the slow rise.
  expect_gt(diff(range(parts$season_year)), 30)
  expect_gt(parts$trend[length(t)] - parts$trend[1], 10)
})
