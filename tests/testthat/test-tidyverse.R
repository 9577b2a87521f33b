# Week columns through the verbs of an ordinary weekly report.

skip_if_not_installed("dplyr")
skip_if_not_installed("tidyr")
skip_if_not_installed("tibble")
library(dplyr, warn.conflicts = FALSE)

weekly <- function() {
  tibble::as_tibble(linelist()) %>%
    filter(!is.na(onset)) %>%
    mutate(week = as_epiweek(onset)) %>%
    count(week)
}

test_that("counts per week, with the empty weeks filled in, stay weeks", {
  counts <- weekly()
  expect_s3_class(counts$week, "kivund_epiweek")
  full <- tidyr::complete(counts, week = seq(min(week), max(week), 1), fill = list(n = 0L))
  expect_s3_class(full$week, "kivund_epiweek")
  expect_identical(format(full$week), format(seq(as_epiweek("2020-W51"), "2021-W04")))
  expect_identical(full$n, c(2L, 0L, 3L, 2L, 0L, 0L, 2L))
  expect_identical(sum(full$n), 9L)
})

test_that("rows, joins, conditionals and groups keep weeks as weeks", {
  counts <- weekly()
  with_na <- bind_rows(counts, tibble::tibble(week = NA, n = 0L))
  expect_s3_class(with_na$week, "kivund_epiweek")
  expect_true(is.na(with_na$week[nrow(with_na)]))
  added <- tibble::add_row(counts, week = as_epiweek("2021-W10"), n = 1L)
  expect_identical(format(added$week[nrow(added)]), "2021-W10")
  from_label <- bind_rows(counts, tibble::tibble(week = "2021-W10", n = 1L))
  expect_identical(from_label$week, added$week)

  decided <- mutate(counts,
                    big = if_else(n > 1L, week, week[NA_integer_]),
                    shifted = case_when(n > 1L ~ week + 1L, TRUE ~ week),
                    filled = coalesce(big, week))
  for (column in c("big", "shifted", "filled")) {
    expect_s3_class(decided[[column]], "kivund_epiweek")
  }
  expect_identical(decided$filled, counts$week)

  joined <- left_join(counts, tibble::tibble(week = as_epiweek("2021-W01"), flag = TRUE),
                      by = "week")
  expect_identical(joined$flag, c(NA, NA, TRUE, NA))

  per_region <- tibble::as_tibble(linelist()) %>%
    mutate(week = as_epiweek(onset)) %>%
    group_by(region) %>%
    summarise(first = min(week, na.rm = TRUE), last = max(week, na.rm = TRUE))
  expect_identical(format(per_region$first), c("2020-W51", "2020-W51"))
  expect_identical(format(per_region$last), c("2021-W04", "2021-W04"))

  ordered <- counts %>% distinct(week) %>% arrange(desc(week))
  expect_identical(ordered$week, rev(counts$week))
  expect_identical(filter(counts, week >= "2021-W01")$week, counts$week[3:4])
})

test_that("pivots keep the week column", {
  wide <- tibble::as_tibble(linelist()) %>%
    filter(!is.na(onset)) %>%
    mutate(week = as_epiweek(onset)) %>%
    count(region, week) %>%
    tidyr::pivot_wider(names_from = region, values_from = n, values_fill = 0L)
  expect_s3_class(wide$week, "kivund_epiweek")
  long <- tidyr::pivot_longer(wide, -week, names_to = "region", values_to = "n")
  expect_s3_class(long$week, "kivund_epiweek")
  expect_identical(sum(long$n), 9L)
  # Weeks as column names come out as their labels.
  by_week <- tidyr::pivot_wider(long, names_from = week, values_from = n)
  expect_true("2020-W53" %in% names(by_week))
})

test_that("mixing kinds is an error that says what to do; labels cast both ways", {
  expect_error(bind_rows(tibble::tibble(w = as_isoweek("2021-W01")),
                         tibble::tibble(w = as_epiweek("2021-W01"))),
               class = "kivund_error_mixed_kinds")
  # Still vctrs' own condition, for code that catches that.
  expect_error(vctrs::vec_c(as_yearweek("2021-W01", 1), as_yearweek("2021-W01", 7)),
               class = "vctrs_error_incompatible_type")
  expect_identical(vctrs::vec_cast("2021-W05", as_isoweek(character())), as_isoweek("2021-W05"))
  expect_identical(vctrs::vec_cast(as_isoweek("2021-W05"), character()), "2021-W05")
  expect_error(vctrs::vec_cast(as_isoweek("2021-W05"), as_epiweek(character())),
               class = "kivund_error_mixed_kinds")
  expect_identical(vctrs::vec_ptype2(as_epiweek("2021-W05"), NA), as_epiweek(character()))
})

test_that("tibble headers name the kind, and the weekday of year-weeks", {
  skip_if_not_installed("pillar")
  abbr <- vapply(list(as_isoweek("2021-W01"), as_epiweek("2021-W01"),
                      as_yearweek("2021-W01", "wed"), as_yearweek("2021-W01", 7)),
                 vctrs::vec_ptype_abbr, character(1))
  expect_identical(abbr, c("isowk", "epiwk", "yrwk:Wed", "yrwk:Sun"))
  shown <- capture.output(print(tibble::tibble(week = as_yearweek("2021-W01", "wed"))))
  expect_true(any(grepl("<yrwk:Wed>", shown, fixed = TRUE)))
  expect_true(any(grepl("2021-W01", shown, fixed = TRUE)))
})
