# Seasons are held against a reference written here from week_year() and
# week_number() alone: a season starting at week `start` holds week n of
# year y in season y when n >= start, else in season y - 1, where it comes
# after the weeks from `start` to the end of year y - 1.

season_kinds <- c(
  list(iso = list(as = as_isoweek, make = make_season_isoweek),
       epi = list(as = as_epiweek, make = make_season_epiweek)),
  stats::setNames(lapply(1:7, function(f) list(
    as = function(x) as_yearweek(x, firstday = f),
    make = function(season, week, ...) make_season_yearweek(season, week, ..., firstday = f)
  )), paste0("year_", 1:7))
)

# Every week from week-year 1799 to 2201, so that every week of 1800 to 2200
# has its previous year's length at hand.
all_weeks <- function(kind) {
  first <- kind$as(as.Date("1799-01-10"))
  last <- kind$as(as.Date("2201-12-20"))
  first + seq_len(last - first + 1) - 1
}

# The parts of weeks that the reference reads, once per kind.
week_facts <- function(w) {
  year <- week_year(w)
  number <- week_number(w)
  # Weeks per week-year: the last week number each year has in the data.
  lengths <- vapply(split(number, year), max, 1L)
  list(year = year, number = number,
       last_year = lengths[match(year - 1L, as.integer(names(lengths)))])
}

season_reference <- function(facts, start) {
  year <- facts$year
  number <- facts$number
  before <- number < start
  season <- year - before
  first <- min(season, na.rm = TRUE)
  seasons <- seq(first, max(season, na.rm = TRUE))
  names <- if (start == 1L) sprintf("%04d", seasons) else sprintf("%04d/%02d", seasons, (seasons + 1L) %% 100L)
  list(season = season, number = number,
       place = number - start + 1L + ifelse(before, facts$last_year, 0L),
       slot = as.integer((number - start) %% 53L + 1L),
       label = names[season - first + 1L])
}

test_that("every week of 1800 to 2200, in every kind and for every start, is in the season the reference gives", {
  exhaustive <- Sys.getenv("KIVUND_EXHAUSTIVE") == "true"
  failures <- character()
  for (name in names(season_kinds)) {
    kind <- season_kinds[[name]]
    w <- all_weeks(kind)
    facts <- week_facts(w)
    keep <- facts$year >= 1800L & facts$year <= 2200L
    x <- w[keep]
    # A far week makes more seasons than a table of first weeks holds: the
    # weeks are then taken apart one by one, and must agree.
    spread <- c(x, w[[1L]] + 2e6)
    inside <- seq_along(x)
    starts <- if (exhaustive || name %in% c("iso", "epi")) 1:52 else c(1L, 2L, 27L, 31L, 40L, 52L)
    for (start in starts) {
      ref <- lapply(season_reference(facts, start), `[`, keep)
      seasons <- week_season(x, start)
      found <- list(
        season = week_season_year(x, start), place = week_of_season(x, start),
        slot = week_of_season(x, start, slots = TRUE),
        "season, one by one" = week_season_year(spread, start)[inside],
        "place, one by one" = week_of_season(spread, start)[inside],
        label = as.character(seasons), levels = as.character(sort(unique(seasons))),
        "label, one by one" = as.character(week_season(spread, start))[inside],
        rebuilt = kind$make(ref$season, ref$number, start = start)
      )
      expected <- list(
        season = ref$season, place = ref$place, slot = ref$slot,
        "season, one by one" = ref$season, "place, one by one" = ref$place,
        label = ref$label, levels = unique(ref$label), "label, one by one" = ref$label,
        rebuilt = x
      )
      for (part in names(found)) {
        if (!identical(found[[part]], expected[[part]])) {
          failures <- c(failures, sprintf("%s, start %d: %s", name, start, part))
        }
      }
    }
  }
  expect_identical(failures, character())
})

test_that("seasons have week 53 where surveillance calendars have it", {
  cases <- data.frame(
    kind = c(rep("epi", 3), rep("iso", 3)),
    season = c("2014/15", "2020/21", "2025/26", "2015/16", "2020/21", "2026/27"),
    stringsAsFactors = FALSE
  )
  for (kind in c("iso", "epi")) {
    w <- season_kinds[[kind]]$as(seq(as.Date("2010-06-01"), as.Date("2031-06-01"), by = 7))
    sizes <- table(week_season(w))[-1L]  # the first season is not whole
    sizes <- sizes[-length(sizes)]
    long <- names(sizes)[sizes == 53L]
    expect_identical(long, cases$season[cases$kind == kind])
    expect_true(all(sizes[!names(sizes) %in% long] == 52L))
  }
  # The ISO season under way gets its week 53 on 28 December 2026.
  w53 <- make_season_isoweek("2026/27", 53)
  expect_identical(week_start(w53), as.Date("2026-12-28"))
  days <- as_isoweek(as.Date(c("2026-09-27", "2026-09-28", "2026-12-28", "2027-01-04", "2027-09-26")))
  expect_identical(as.character(week_season(days)), c("2025/26", rep("2026/27", 4)))
  expect_identical(week_of_season(days), c(52L, 1L, 14L, 15L, 52L))
  # The MMWR season 2025/26's week 53 ends on 3 January 2026.
  expect_identical(week_end(make_season_epiweek("2025-26", 53)), as.Date("2026-01-03"))
})

test_that("seasons are named as reports write them and read back in those names", {
  w <- as_epiweek(c("1999-W40", "2000-W39", "2026-W40", "2027-W39"))
  expect_identical(as.character(week_season(w)), c("1999/00", "1999/00", "2026/27", "2026/27"))
  expect_identical(as.character(week_season(w, sep = "-")), c("1999-00", "1999-00", "2026-27", "2026-27"))
  expect_identical(as.character(week_season(w, start = 1)), c("1999", "2000", "2026", "2027"))
  for (season in list("2026/27", "2026-27", "2026", 2026, 2026L, factor("2026/27"),
                      week_season(as_isoweek("2027-W02")), week_season(as_epiweek("2027-W02"), sep = "-"))) {
    expect_identical(make_season_isoweek(season, c(40, 2)), as_isoweek(c("2026-W40", "2027-W02")))
  }
  expect_identical(make_season_isoweek("2026", 2, start = 1), as_isoweek("2026-W02"))
  expect_identical(make_season_epiweek(c("2020/21", NA), 1), as_epiweek(c("2021-W01", NA)))
  # Only a year, "2026/27" or "2026-27": week labels, other separators and
  # text around the name are not seasons.
  for (bad in list("2026/28", "2026/2028", "2026/2027", "26/27", "2026/7", "season 2026",
                   "2026/27/28", "", "2026-W27", "2026abc27", "2026\n27", "2026.27", " 2026/27 ",
                   "2026 27", "2026/27\n", "20261/27", "2026-W27-1", "10000/01")) {
    cnd <- tryCatch(make_season_isoweek(bad, 1), error = identity)
    expect_s3_class(cnd, "kivund_error_unreadable")
  }
  # With start = 1 a season is a week-year, never "2026/27".
  expect_error(make_season_isoweek("2026/27", 1, start = 1), class = "kivund_error_unreadable")
  expect_error(make_season_isoweek(list(2026), 1), class = "kivund_error_argument")
  expect_error(make_season_isoweek(2026.5, 1), class = "kivund_error_argument")
  for (sep in list("", "2", NA_character_, c("/", "-"), 1)) {
    expect_error(week_season(w, sep = sep), class = "kivund_error_argument")
  }
})

test_that("seasons keep time order, with only the seasons present", {
  set.seed(1)
  days <- sample(seq(as.Date("1985-01-01"), as.Date("2035-12-31"), by = 1), 3000)
  w <- as_isoweek(days)
  w <- w[week_season_year(w) != 2001L]
  seasons <- week_season(w)
  expect_s3_class(seasons, "kivund_season")
  starts <- sort(unique(week_season_year(w)))
  expect_identical(as.character(sort(unique(seasons))), sprintf("%d/%02d", starts, (starts + 1L) %% 100L))
  expect_identical(levels(factor(seasons)), as.character(sort(unique(seasons))))
  expect_false("2001/02" %in% names(table(seasons)))
  expect_identical(as.integer(seasons), week_season_year(w))
  expect_identical(order(seasons, w), order(w))
  # Time order, not the order of the names: "+10000/01" sorts before
  # "9999/00" as text.
  far <- as_isoweek(c("+10000-W45", "9999-W45", "-0001-W45", "0999-W45"))
  expect_identical(names(table(week_season(far))), c("-0001/00", "0999/00", "9999/00", "+10000/01"))
  expect_identical(as.integer(week_season(far)), c(10000L, 9999L, -1L, 999L))
  expect_identical(make_season_isoweek(week_season(far), 45), far)
  # NA stays NA; no level for it.
  x <- c(as_epiweek(c("2020-W40", NA)), as_epiweek(NA))
  expect_identical(as.character(week_season(x)), c("2020/21", NA, NA))
  expect_identical(week_season_year(x[2:3]), c(NA_integer_, NA_integer_))
  expect_identical(week_of_season(x, slots = TRUE), c(1L, NA, NA))
  expect_length(table(week_season(x[2:3])), 0L)
  expect_identical(length(week_season(as_isoweek(character()))), 0L)
  # Names stay.
  named <- stats::setNames(as_isoweek(c("2020-W40", "2021-W39")), c("a", "b"))
  expect_named(week_season(named), c("a", "b"))
  expect_named(week_of_season(named), c("a", "b"))
  expect_named(shift_season(named, 1), c("a", "b"))
})

test_that("dplyr groups and ggplot2 legends keep the seasons in time order", {
  skip_if_not_installed("dplyr")
  set.seed(2)
  counts <- data.frame(week = sample(make_season_epiweek(2009, 40) + 0:(52 * 12), 400))
  by_season <- dplyr::summarise(dplyr::group_by(counts, season = week_season(week)),
                                first = min(week), n = dplyr::n())
  expect_identical(by_season$season, sort(unique(week_season(counts$week))))
  expect_identical(order(by_season$first), seq_len(nrow(by_season)))
  expect_identical(sum(by_season$n), 400L)
  skip_if_not_installed("ggplot2")
  plot <- ggplot2::ggplot(counts, ggplot2::aes(week_of_season(week), 1, colour = week_season(week))) +
    ggplot2::geom_point()
  built <- ggplot2::ggplot_build(plot)
  expect_identical(as.character(built$plot$scales$get_scales("colour")$get_limits()),
                   as.character(sort(unique(week_season(counts$week)))))
})

test_that("a start that is not a week number from 1 to 52 is an error", {
  w <- as_isoweek("2020-W40")
  for (start in list(0, 53, 40.5, NA, NA_integer_, c(1, 40), integer(), "40", Inf, TRUE)) {
    expect_error(week_season(w, start), class = "kivund_error_argument")
    expect_error(week_season_year(w, start), class = "kivund_error_argument")
    expect_error(week_of_season(w, start), class = "kivund_error_argument")
    expect_error(make_season_isoweek(2020, 1, start = start), class = "kivund_error_argument")
    expect_error(shift_season(w, 1, start = start), class = "kivund_error_argument")
    expect_error(week_in_season(w, 2020, start = start), class = "kivund_error_argument")
  }
  expect_error(week_season(as.Date("2020-10-01")), class = "kivund_error_argument")
  expect_error(week_of_season(w, slots = NA), class = "kivund_error_argument")
})

test_that("week 53 of a season without one becomes what the user chose, never silently week 1", {
  w53 <- as_isoweek("2026-W53")
  cnd <- tryCatch(shift_season(w53, -1), error = identity)
  expect_s3_class(cnd, "kivund_error_no_such_week")
  expect_identical(cnd$position, 1)
  expect_error(week_in_season(w53, "2021/22"), class = "kivund_error_no_such_week")
  expect_error(make_season_isoweek(2021, c(52, 53)), class = "kivund_error_no_such_week")
  rules <- list(previous = "2025-W52", `next` = "2026-W01", na = NA)
  for (rule in names(rules)) {
    expected <- as_isoweek(rules[[rule]])
    expect_identical(shift_season(w53, -1, week53 = rule), expected, info = rule)
    expect_identical(week_in_season(w53, 2025, week53 = rule), expected, info = rule)
    expect_identical(make_season_isoweek(2025, 53, week53 = rule), expected, info = rule)
  }
  # A season that has week 53 keeps it under every rule.
  for (rule in c("error", names(rules))) {
    expect_identical(shift_season(w53, -6, week53 = rule), as_isoweek("2020-W53"))
  }
  # With start = 1 the week after week 52 is the next season's week 1:
  # only where asked.
  expect_error(make_season_epiweek(2021, 53, start = 1), class = "kivund_error_no_such_week")
  expect_identical(make_season_epiweek(2021, 53, start = 1, week53 = "next"), as_epiweek("2022-W01"))
  expect_identical(shift_season(as_epiweek("2020-W53"), 1, start = 1, week53 = "previous"),
                   as_epiweek("2021-W52"))
  for (bad in list("skip", NA_character_, c("error", "na"), 1)) {
    expect_error(shift_season(w53, 1, week53 = bad), class = "kivund_error_argument")
  }
  for (week in list(0, 54, -1, 1e6)) {
    expect_error(make_season_isoweek(2020, week, week53 = "na"), class = "kivund_error_no_such_week")
  }
})

test_that("the same week in another season keeps its week number and its kind", {
  w <- as_yearweek(c("2019-W45", "2020-W03", "2020-W39", NA), firstday = "Wed")
  back <- shift_season(w, -3)
  expect_identical(class(back), class(w))
  expect_identical(week_number(back), week_number(w))
  expect_identical(week_season_year(back), week_season_year(w) - 3L)
  expect_identical(shift_season(w, c(0, 1, -1, 5)),
                   as_yearweek(c("2019-W45", "2021-W03", "2019-W39", NA), firstday = "Wed"))
  expect_identical(week_in_season(w, "2030/31"),
                   as_yearweek(c("2030-W45", "2031-W03", "2031-W39", NA), firstday = "Wed"))
  expect_identical(week_in_season(w[1], c(2001, NA, 2003)),
                   as_yearweek(c("2001-W45", NA, "2003-W45"), firstday = "Wed"))
  expect_identical(shift_season(w, 2, start = 1),
                   make_yearweek(week_year(w) + 2, week_number(w), firstday = "Wed"))
  expect_error(week_in_season(w, c(2001, 2002)), class = "kivund_error_recycle")
  expect_error(shift_season(w, 1:2), class = "kivund_error_recycle")
  expect_error(shift_season(w, 0.5), class = "kivund_error_argument")
  expect_error(shift_season(w, 1e9), class = "kivund_error_out_of_range")
  expect_error(make_season_isoweek(1e9, 1), class = "kivund_error_out_of_range")
  expect_error(shift_season(as.Date("2020-01-01"), 1), class = "kivund_error_argument")
})
