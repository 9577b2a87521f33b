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

test_that("data.table joins pair two kinds by index, unless one kind is made first", {
  skip_if_not_installed("data.table")
  # data.table joins in compiled code that no method of kivund reaches:
  # this pins what it does today, so that a change in data.table shows.
  user <- new.env(parent = globalenv())
  user$cases <- data.table::data.table(week = as_isoweek(c("2020-W19", "2020-W20")), cases = 1:2)
  user$tests <- data.table::data.table(week = as_epiweek(c("2020-W20", "2020-W21")), tests = 3:4)
  user$as_isoweek <- as_isoweek
  evalq({
    merged <- merge(cases, tests, by = "week")
    joined <- tests[cases, on = "week"]
    epi <- tests$week[1]
    filtered <- cases[week == epi]
    within <- cases[week %in% tests$week]
    # The safe way: one kind in both columns before the join.
    tests[, week := as_isoweek(week)]
    safe <- merge(cases, tests, by = "week")
    safe_within <- cases[week %in% as_isoweek(epi)]
    by_label <- cases[.(as_isoweek("2020-W20")), on = "week"]
  }, user)
  # ISO 2020-W19 paired with epi 2020-W20: indices equal, weeks not.
  expect_identical(unclass(as_epiweek("2020-W20")), unclass(as_isoweek("2020-W19")))
  expect_identical(user$merged$cases, 1:2)
  expect_identical(user$merged$tests, 3:4)
  expect_identical(user$joined$cases, 1:2)
  expect_identical(user$filtered$cases, 1L)
  expect_identical(user$within$cases, 1:2)
  # Made one kind, epi 2020-W20 (10 to 16 May) is ISO 2020-W20 (11 to 17 May).
  expect_identical(user$safe$week, as_isoweek("2020-W20"))
  expect_identical(c(user$safe$cases, user$safe$tests), c(2L, 3L))
  expect_identical(user$safe_within$cases, 2L)
  expect_identical(user$by_label$cases, 2L)
})
