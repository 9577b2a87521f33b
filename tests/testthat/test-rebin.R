# The day-level reference: every count spread over its days (by the
# weights of their weekdays, evenly where they all weigh 0), each day put in
# the week of `firstday` that holds it by POSIXlt's weekday, and the shares
# summed per group and week; with the days of each week that some row
# covers.
reference_rebin <- function(group, first, last, n, firstday, profile = rep(1, 7)) {
  lengths <- as.integer(last - first) + 1L
  row <- rep(seq_along(n), lengths)
  day <- first[row] + (sequence(lengths) - 1L)
  weekday <- (as.POSIXlt(day)$wday + 6L) %% 7L + 1L
  weight <- profile[weekday]
  total <- rowsum(weight, row, reorder = FALSE)[as.character(row), 1]
  weight[total == 0] <- 1
  total[total == 0] <- lengths[row][total == 0]
  start <- day - (weekday - firstday) %% 7L
  cells <- data.frame(group = group[row], start = as.double(start), share = n[row] * weight / total,
                      day = as.double(day), stringsAsFactors = FALSE)
  key <- paste(cells$group, cells$start)
  out <- data.frame(group = tapply(cells$group, key, `[[`, 1),
                    start = tapply(cells$start, key, `[[`, 1),
                    n = tapply(cells$share, key, sum),
                    days = tapply(cells$day, key, function(d) length(unique(d))),
                    stringsAsFactors = FALSE)
  out <- out[order(out$group, out$start), ]
  rownames(out) <- NULL
  out
}

# Whole numbers by the largest remainder, ties to the earlier week, from
# the reference's exact shares: the rule rebin_weeks(whole = TRUE) states.
reference_whole <- function(cells, totals) {
  for (g in unique(cells$group)) {
    at <- which(cells$group == g)
    exact <- cells$n[at]
    floors <- floor(exact + 1e-9)
    remainder <- round(exact - floors, 9)
    extra <- totals[[g]] - sum(floors)
    winners <- order(-remainder, cells$start[at])[seq_len(extra)]
    floors[winners] <- floors[winners] + 1
    cells$n[at] <- floors
  }
  cells
}

# Random weekly counts of three groups over a window with gaps and repeated
# weeks, in random row order.
random_weekly <- function(seed, make) {
  set.seed(seed)
  groups <- c("north", "south", "a b")
  rows <- do.call(rbind, lapply(groups, function(g) {
    weeks <- sort(sample(0:70, 45, replace = TRUE))
    data.frame(region = g, index = weeks, cases = sample(0:30, 45, replace = TRUE),
               stringsAsFactors = FALSE)
  }))
  rows$week <- make(2019, 45) + rows$index
  rows$index <- NULL
  rows[sample(nrow(rows)), ]
}

check_against_reference <- function(got, ref, week_col = "week", n_col = "cases", group_col = "region") {
  expect_identical(nrow(got), nrow(ref))
  expect_identical(got[[group_col]], ref$group)
  expect_identical(as.double(week_start(got[[week_col]])), ref$start)
  expect_equal(got[[n_col]], as.vector(ref$n), tolerance = 1e-12)
  expect_identical(got$days_covered, as.integer(ref$days))
}

test_that("an ISO week's count goes to the MMWR weeks that hold its days", {
  iso <- data.frame(week = as_isoweek(c("2004-W52", "2026-W01")), n = c(7, 14))
  got <- rebin_weeks(iso, week, n, to = as_epiweek(NA))
  expect_identical(format(got$week), c("2004-W51", "2004-W52", "2025-W53", "2026-W01"))
  expect_identical(got$n, c(6, 1, 12, 2))
  expect_identical(got$days_covered, c(6L, 1L, 6L, 1L))
  back <- rebin_weeks(got, week, n, to = as_isoweek(NA))
  expect_identical(format(back$week), c("2004-W51", "2004-W52", "2004-W53", "2025-W52", "2026-W01",
                                        "2026-W02"))
  expect_equal(sum(back$n), 21)
})

test_that("counts move between kinds as the day-level reference says", {
  kinds <- list(
    list(make_isoweek, as_epiweek(NA), 7L), list(make_epiweek, as_isoweek(NA), 1L),
    list(function(y, w) make_yearweek(y, w, "sat"), as_isoweek(NA), 1L),
    list(make_isoweek, as_yearweek(NA, firstday = "wed"), 3L),
    list(make_isoweek, as_isoweek(NA), 1L)
  )
  for (i in seq_along(kinds)) {
    data <- random_weekly(i, kinds[[i]][[1]])
    got <- rebin_weeks(data, week, cases, region, to = kinds[[i]][[2]])
    start <- week_start(data$week)
    ref <- reference_rebin(data$region, start, start + 6, data$cases, kinds[[i]][[3]])
    check_against_reference(got, ref)
    expect_identical(oldClass(got$week), oldClass(kinds[[i]][[2]]))
    expect_false(anyDuplicated(got[c("region", "week")]) > 0)
    expect_equal(tapply(got$cases, got$region, sum), tapply(data$cases, data$region, sum))
  }
})

test_that("runs of days, with a weekday profile, move as the reference says", {
  set.seed(11)
  first <- as.Date("2021-12-20") + sort(sample(0:200, 60, replace = TRUE))
  data <- data.frame(site = sample(c("x", "y"), 60, replace = TRUE), from = first,
                     to = first + sample(0:40, 60, replace = TRUE), cases = runif(60, 0, 50))
  profile <- c(Sun = 0, Mon = 5, Tue = 4, Wed = 4, Thu = 3, Fri = 3, Sat = 0)
  got <- rebin_weeks(data, c(from, to), cases, site, to = as_isoweek(NA), profile = profile)
  ref <- reference_rebin(data$site, data$from, data$to, data$cases, 1L, profile[c(2:7, 1)])
  check_against_reference(got, ref, group_col = "site")
  # The periods overlap: in order of site and first day, the same days are
  # covered.
  sorted <- data[order(data$site, data$from), ]
  check_against_reference(rebin_weeks(sorted, c(from, to), cases, site, to = as_isoweek(NA), profile = profile),
                          ref, group_col = "site")
  # The same profile Monday first, unnamed; a table of weekday names.
  expect_identical(rebin_weeks(data, c("from", "to"), cases, site, to = as_isoweek(NA),
                               profile = c(5, 4, 4, 3, 3, 0, 0)), got)
  # A table of reports by weekday, in which weekdays without reports are
  # missing (names as weekdays() gives them in an English locale).
  reports <- rep(c("Monday", "Tuesday", "Wednesday", "Thursday", "Friday"), c(5, 4, 4, 3, 3))
  expect_identical(rebin_weeks(data, c(from, to), cases, site, to = as_isoweek(NA),
                               profile = table(reports)),
                   got)
  # A one-day period on a Sunday, which the profile gives no weight, still
  # keeps its count.
  sunday <- data.frame(from = as.Date("2024-01-07"), to = as.Date("2024-01-07"), cases = 3)
  expect_identical(rebin_weeks(sunday, c(from, to), cases, to = as_isoweek(NA), profile = profile)$cases, 3)
})

test_that("whole counts stay whole and keep each group's total exactly", {
  for (seed in 1:4) {
    data <- random_weekly(seed, make_isoweek)
    data$cases <- as.integer(data$cases)
    got <- rebin_weeks(data, week, cases, region, to = as_epiweek(NA), whole = TRUE)
    expect_type(got$cases, "integer")
    totals <- tapply(data$cases, data$region, sum)
    expect_identical(tapply(got$cases, got$region, sum), totals)
    start <- week_start(data$week)
    ref <- reference_rebin(data$region, start, start + 6, data$cases, 7L)
    expect_true(all(abs(got$cases - ref$n) < 1))
    expect_identical(got$cases, as.integer(reference_whole(ref, totals)$n))
  }
  # Equal remainders: the earlier week gets the unit. A count of 1 over a
  # Sunday and a Monday is half in each of two ISO weeks.
  two_days <- data.frame(from = as.Date("2024-01-07"), to = as.Date("2024-01-08"), n = 1)
  got <- rebin_weeks(two_days, c(from, to), n, to = as_isoweek(NA), whole = TRUE)
  expect_identical(got$n, c(1, 0))
  expect_error(rebin_weeks(data.frame(week = as_isoweek("2024-W01"), n = 1.5), week, n,
                           to = as_epiweek(NA), whole = TRUE),
               class = "kivund_error_argument")
})

test_that("spreadsheet WEEKNUM counts become whole ISO weeks, totals kept", {
  days <- as.Date("2021-11-01") + 0:120
  daily <- rep(c(1, 2, 3), length.out = length(days))
  year <- as.integer(format(days, "%Y"))
  weeknum <- (as.POSIXlt(days)$yday + as.POSIXlt(as.Date(sprintf("%d-01-01", year)))$wday) %/% 7 + 1
  sheet <- aggregate(daily, list(year = year, weeknum = weeknum), sum)
  sheet <- cbind(sheet, week_number_days(sheet$year, sheet$weeknum, "weeknum_sunday"))
  got <- rebin_weeks(sheet, c(first, last), x, to = as_isoweek(NA), whole = TRUE)
  expect_identical(sum(got$x), sum(daily))
  # The short weeks around New Year join whole ISO weeks: the week of
  # 27 December 2021 to 2 January 2022 holds WEEKNUM 2021-53 and 2022-01.
  expect_identical(got$days_covered[format(got$week) == "2021-W52"], 7L)
})

test_that("groups are kept apart by their values, whatever they hold", {
  data <- data.frame(a = c("x.y", "x", "x.y", "x"), b = c("z", "y.z", "z", "y.z"),
                     week = as_isoweek(c("2024-W01", "2024-W01", "2024-W02", "2024-W02")),
                     n = c(7, 70, 7, 70), stringsAsFactors = FALSE)
  got <- rebin_weeks(data, week, n, a, b, to = as_isoweek(NA))
  expect_identical(got$a, c("x", "x", "x.y", "x.y"))
  expect_identical(got$n, c(70, 70, 7, 7))
  # NA is a group of its own; factors keep their levels, in level order.
  data$a <- factor(c(NA, "x", NA, "x"), levels = c("x", "w"))
  got <- rebin_weeks(data, week, n, a, to = as_isoweek(NA))
  expect_identical(got$a, factor(c("x", "x", NA, NA), levels = c("x", "w")))
  expect_identical(got$n, c(70, 70, 7, 7))
  # Values are groups as match() sees them: one text in two encodings, 0
  # and -0 are one group each; NA and NaN two.
  e <- "\u00e9"
  data <- data.frame(text = c(enc2utf8(e), iconv(e, "UTF-8", "latin1"), "b", "b"),
                     number = c(0, -0, NA, NaN), week = rep(as_isoweek("2024-W01"), 4), n = 1:4,
                     stringsAsFactors = FALSE)
  got <- rebin_weeks(data, week, n, text, to = as_isoweek(NA))
  expect_identical(got$n, c(3, 7)[order(c(e, "b"), method = "radix")])
  expect_length(unique(got$text), 2)
  got <- rebin_weeks(data, week, n, number, to = as_isoweek(NA))
  expect_identical(got$n, c(3, 3, 4))
  # Counts already in the kind asked for add up per group and week.
  got <- rebin_weeks(data, week, n, to = as_isoweek(NA))
  expect_identical(got$n, 10)
  expect_identical(got$days_covered, 7L)
})

test_that("row order does not matter; missing weeks and counts are kept apart", {
  # Rows in order are moved as they come; rows in any order through each
  # group's span of weeks, or, where the spans are far wider than the data,
  # sorted first. The three agree (sums in another order differ in the last
  # bits; whole counts not at all).
  data <- random_weekly(21, make_epiweek)
  sparse <- data
  sparse$week[sparse$region == "north"] <- sparse$week[sparse$region == "north"] + 10000L
  for (shuffled in list(data, sparse)) {
    sorted <- shuffled[order(shuffled$region, shuffled$week), ]
    expect_equal(rebin_weeks(shuffled, week, cases, region, to = as_isoweek(NA)),
                 rebin_weeks(sorted, week, cases, region, to = as_isoweek(NA)), tolerance = 1e-14)
    expect_identical(rebin_weeks(shuffled, week, cases, region, to = as_isoweek(NA), whole = TRUE),
                     rebin_weeks(sorted, week, cases, region, to = as_isoweek(NA), whole = TRUE))
    start <- week_start(shuffled$week)
    check_against_reference(rebin_weeks(shuffled, week, cases, region, to = as_isoweek(NA)),
                            reference_rebin(shuffled$region, start, start + 6, shuffled$cases, 1L))
  }

  data <- data.frame(week = as_epiweek(c("2024-W01", NA, "2024-W03", NA, "2024-W05")),
                     n = c(7L, 3L, NA, 4L, 14L))
  got <- rebin_weeks(data, week, n, to = as_isoweek(NA), whole = TRUE)
  expect_identical(format(got$week), c("2023-W52", "2024-W01", "2024-W02", "2024-W03", "2024-W04",
                                       "2024-W05", NA))
  expect_identical(got$n, c(1L, 6L, NA, NA, 2L, 12L, 7L))
  expect_identical(got$days_covered, c(1L, 6L, 1L, 6L, 1L, 6L, NA))
})

test_that("the result keeps the class and groups of the data", {
  skip_if_not_installed("dplyr")
  data <- random_weekly(3, make_isoweek)
  tbl <- dplyr::group_by(tibble::as_tibble(data), region)
  got <- rebin_weeks(tbl, week, cases, to = as_epiweek(NA))
  expect_s3_class(got, "grouped_df")
  expect_identical(dplyr::group_vars(got), "region")
  expect_identical(as.data.frame(dplyr::ungroup(got)),
                   rebin_weeks(data, week, cases, region, to = as_epiweek(NA)))
  skip_if_not_installed("data.table")
  expect_s3_class(rebin_weeks(data.table::as.data.table(data), week, cases, region, to = as_epiweek(NA)),
                  "data.table")
})

test_that("a week at an end of the range whose days reach beyond it is refused, not put in an NA week", {
  last_epiweek <- data.frame(week = structure(2147483647L, class = "kivund_epiweek"), n = 7)
  first_isoweek <- data.frame(week = structure(c(0L, -2147483647L), class = "kivund_isoweek"), n = 7)
  cnd <- expect_error(rebin_weeks(last_epiweek, week, n, to = as_isoweek(NA)), class = "kivund_error_out_of_range")
  expect_identical(cnd$position, 1)
  cnd <- expect_error(rebin_weeks(first_isoweek, week, n, to = as_epiweek(NA)), class = "kivund_error_out_of_range")
  expect_identical(cnd$position, 2)
  # Those whose days stay within the range still move.
  moved <- rebin_weeks(last_epiweek, week, n, to = as_yearweek(NA, firstday = 7L))
  expect_identical(unclass(moved$week), 2147483647L)
  expect_identical(moved$n, 7)
})

test_that("rebin_weeks() refuses what it can't move, by class", {
  data <- data.frame(week = as_isoweek(c("2024-W01", "2024-W02")), n = c(1, Inf), text = "a",
                     day = as.Date(c("2024-01-01", "2024-01-10")),
                     end = as.Date(c("2023-12-31", NA)))
  cases <- list(
    list(quote(rebin_weeks(list(), week, n, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n)), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n, to = "epiweek")), "kivund_error_argument"),
    list(quote(rebin_weeks(data, wk, n, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, day, n, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, text, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, c(day, end), n, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, c(day, text), n, to = as_epiweek(NA))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n, to = as_epiweek(NA), profile = 1:6)), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n, to = as_epiweek(NA), profile = rep(0, 7))), "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n, to = as_epiweek(NA),
                           profile = c(Mon = 1, Tue = 1, Wed = 1, Thu = 1, Fri = 1, Sat = 1, Mon = 1))),
         "kivund_error_argument"),
    list(quote(rebin_weeks(data, week, n, to = as_epiweek(NA), whole = NA)), "kivund_error_argument")
  )
  for (case in cases) expect_error(eval(case[[1]]), class = case[[2]], info = deparse(case[[1]]))
  cnd <- tryCatch(rebin_weeks(data, week, n, to = as_epiweek(NA)), error = identity)
  expect_identical(cnd$position, 2)
  cnd <- tryCatch(rebin_weeks(data, c(day, end), n, to = as_epiweek(NA)), error = identity)
  expect_identical(cnd$position, 1)
  expect_match(conditionMessage(cnd), "2024-01-01 to 2023-12-31")
})
