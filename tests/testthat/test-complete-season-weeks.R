test_that("every series gets every week from `from` to `to`, rows outside kept as they are", {
  counts <- regional_counts()
  full <- complete_season_weeks(counts, week, region, fill = list(cases = 0), from = "2019-W38",
                                to = "2022-W41")
  expect_identical(grid_problems(full, "week", "region", "2019-W38", "2022-W41"), character())
  expect_identical(nrow(full), 2L * (2L + 52L + 53L + 52L + 2L))
  # The rows of the data are all there, unchanged.
  kept <- merge(counts, full, by = c("week", "region"), suffixes = c("", ".out"))
  expect_identical(nrow(kept), nrow(counts))
  expect_identical(kept$cases, kept$cases.out)
  expect_identical(kept$population, kept$population.out)
  # Sorted by series, then week; added rows carry NA where `fill` is silent.
  expect_identical(full$region, rep(c("north", "south"), each = nrow(full) / 2))
  expect_false(is.unsorted(full$week[full$region == "north"]))
  added <- is.na(match(paste(full$week, full$region), paste(counts$week, counts$region)))
  expect_true(all(full$cases[added] == 0))
  expect_true(all(is.na(full$population[added])))
  # A narrower span leaves the rows outside it alone.
  part <- complete_season_weeks(counts, week, region, from = "2020-W10", to = "2020-W12")
  outside <- part$week < "2020-W10" | part$week > "2020-W12"
  expect_identical(sum(outside), sum(counts$week < "2020-W10" | counts$week > "2020-W12"))
  expect_identical(grid_problems(part, "week", "region", "2020-W10", "2020-W12"), character())
})

test_that("series are told apart by their values, whatever the columns hold", {
  cases <- list(
    "text that joins alike" = data.frame(a = c("x.y", "x"), b = c("z", "y.z")),
    "NA and the text NA" = data.frame(a = c(NA, "NA")),
    "numbers and NA" = data.frame(a = c(1, NA, 1.5)),
    "factors with an unused level" = data.frame(a = factor(c("b", "a"), levels = c("c", "b", "a"))),
    "dates" = data.frame(a = as.Date(c("2020-01-01", "2020-01-02"))),
    "weeks and seasons" = data.frame(a = as_epiweek(c("2020-W01", "2020-W02")),
                                     b = week_season(as_epiweek(c("2020-W01", "2020-W02"))))
  )
  for (name in names(cases)) {
    groups <- cases[[name]]
    data <- cbind(groups, week = as_isoweek("2021-W01") + seq_len(nrow(groups)) - 1L)
    by <- names(groups)
    full <- do.call(complete_season_weeks, c(list(data, "week"), as.list(by)))
    expect_identical(nrow(full), nrow(groups) * nrow(groups), label = name)
    expect_identical(grid_problems(full, "week", by, min(data$week), max(data$week)), character(),
                     label = name)
    expect_identical(lapply(full[by], class), lapply(groups, class), label = name)
  }
})

test_that("the table keeps its class, its groups, and its rows without a week", {
  counts <- regional_counts()[1:6, ]
  counts$week[3] <- NA
  base <- complete_season_weeks(counts, week, region)
  expect_identical(class(base), "data.frame")
  expect_identical(rownames(base), as.character(seq_len(nrow(base))))
  # The row without a week stays, last of its series.
  expect_identical(sum(is.na(base$week)), 1L)
  expect_true(is.na(base$week[base$region == "north"][sum(base$region == "north")]))
  skip_if_not_installed("dplyr")
  grouped <- dplyr::group_by(tibble::as_tibble(counts), region)
  done <- complete_season_weeks(grouped, week, fill = list(cases = 0))
  expect_s3_class(done, "grouped_df")
  expect_identical(dplyr::group_vars(done), "region")
  expect_identical(nrow(done), nrow(base))
  expect_s3_class(complete_season_weeks(tibble::as_tibble(counts), week), "tbl_df")
  skip_if_not_installed("data.table")
  dt <- complete_season_weeks(data.table::as.data.table(counts), week, region)
  expect_s3_class(dt, "data.table")
  expect_identical(nrow(dt), nrow(base))
  expect_identical(as.data.frame(dt)$week, base$week)
})

test_that("`fill` puts one value of the column's type into the columns it names", {
  data <- data.frame(week = as_isoweek(c("2021-W01", "2021-W03")), n = 1:2, rate = c(0.5, 1),
                     level = factor(c("low", "high")), note = c("a", "b"))
  full <- complete_season_weeks(data, week, fill = list(n = 0, level = "low", note = "none"))
  expect_identical(full$n, c(1L, 0L, 2L))
  expect_identical(full$rate, c(0.5, NA, 1))
  expect_identical(full$level, factor(c("low", "low", "high"), levels = c("high", "low")))
  expect_identical(full$note, c("a", "none", "b"))
  bad <- list(0, c(n = 0), list(0), list(n = 0.5), list(n = "zero"), list(level = "medium"),
              list(n = c(0, 1)), list(nope = 0), list(week = "2021-W02"), data.frame(n = 0))
  for (fill in bad) {
    err <- expect_error(complete_season_weeks(data, week, fill = fill), class = "kivund_error_argument")
    expect_identical(err$arg, "fill")
  }
  expect_error(complete_season_weeks(data, week, note, fill = list(note = "x")),
               class = "kivund_error_argument")
})

test_that("`week`, the series, `from` and `to` must name what they stand for", {
  counts <- regional_counts()
  twice <- data.frame(week = as_isoweek("2021-W01"), n = 1, n = 2, check.names = FALSE)
  cases <- list(
    list(quote(complete_season_weeks(counts, cases)), "kivund_error_argument", "week"),
    list(quote(complete_season_weeks(counts, nope)), "kivund_error_argument", "week"),
    list(quote(complete_season_weeks(counts, week, nope)), "kivund_error_argument", "..."),
    list(quote(complete_season_weeks(twice, week, n)), "kivund_error_argument", "..."),
    list(quote(complete_season_weeks(counts$week, week)), "kivund_error_argument", "data"),
    list(quote(complete_season_weeks(counts, week, to = as_epiweek("2022-W14"))),
         "kivund_error_mixed_kinds", "to"),
    list(quote(complete_season_weeks(counts, week, to = "2022-W54")), "kivund_error_unreadable", "to"),
    list(quote(complete_season_weeks(counts, week, to = as_isoweek(c("2022-W14", "2022-W15")))),
         "kivund_error_argument", "to"),
    list(quote(complete_season_weeks(counts, week, from = as_isoweek(NA))), "kivund_error_argument", "from"),
    list(quote(complete_season_weeks(counts, week, from = "2022-W10", to = "2022-W01")),
         "kivund_error_argument", "from")
  )
  for (case in cases) {
    err <- expect_error(eval(case[[1]]), class = case[[2]])
    expect_identical(err$arg, case[[3]], label = deparse(case[[1]]))
  }
  # No week at all: nothing to complete.
  empty <- counts[0, ]
  expect_identical(complete_season_weeks(empty, week), empty)
  # No week missing: the rows still come sorted, and `fill` is still checked.
  whole <- data.frame(week = as_isoweek(c("2022-W03", "2022-W01", "2022-W02")), n = c(3L, 1L, 2L))
  expect_identical(complete_season_weeks(whole, week)$n, 1:3)
  expect_error(complete_season_weeks(whole, week, fill = list(n = "none")), class = "kivund_error_argument")
})

test_that("a real weekly series keeps its week 53 and gets its missing weeks", {
  dengue <- dengue_weekly()
  full <- complete_season_weeks(dengue[c("week", "dated_by", "cases")], week, dated_by,
                                fill = list(cases = 0L))
  expect_identical(grid_problems(full, "week", "dated_by", "2007-W40", "2010-W39"), character())
  # Against the series completed from its dates alone: the same weeks (by
  # their Mondays and their ISO labels), series and counts, in that order.
  ref <- dengue_weekly_reference(dengue)
  expect_identical(full$dated_by, ref$dated_by)
  expect_identical(as.Date(full$week), ref$week_start)
  expect_identical(format(full$week), sprintf("%d-W%02d", ref$year, ref$number))
  expect_identical(full$cases, ref$cases)
  # The weeks added are the two without a report; week 53 is there once per
  # series, with the published counts.
  added <- !paste(full$week, full$dated_by) %in% paste(dengue$week, dengue$dated_by)
  expect_identical(paste(full$dated_by[added], format(full$week[added])),
                   c("report 2008-W21", "report 2008-W30"))
  w53 <- full[format(full$week) == "2009-W53", ]
  expect_identical(w53$cases, dengue$cases[dengue$week_start == as.Date("2009-12-28")])
  # Three ISO seasons of 52, 52 and 53 weeks for each series.
  expect_identical(as.vector(table(week_season(full$week), full$dated_by)), rep(c(52L, 52L, 53L), 2))
})
