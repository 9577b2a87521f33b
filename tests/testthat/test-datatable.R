test_that("data.table groups, filters and joins on week columns", {
  skip_if_not_installed("data.table")
  # data.table syntax works where data.table is attached or imported: run it
  # as a user's script would, from the global environment.
  user <- new.env(parent = globalenv())
  user$cases <- data.table::as.data.table(linelist())
  user$as_epiweek <- as_epiweek
  evalq({
    cases <- cases[!is.na(onset)]
    cases[, week := as_epiweek(onset)]
    counts <- cases[, .N, by = week][order(week)]
    recent <- cases[week >= "2021-W01", .N]
    flagged <- merge(counts, data.table::data.table(week = as_epiweek("2021-W01"), flag = TRUE),
                     by = "week")
  }, user)
  expect_s3_class(user$counts$week, "kivund_epiweek")
  expect_identical(format(user$counts$week), c("2020-W51", "2020-W53", "2021-W01", "2021-W04"))
  expect_identical(user$counts$N, c(2L, 3L, 2L, 2L))
  expect_identical(user$recent, 4L)
  expect_identical(format(user$flagged$week), "2021-W01")
})
