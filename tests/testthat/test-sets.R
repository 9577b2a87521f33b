# Weeks find weeks of their own kind and their labels in every match. Where
# kivund's own code sees both operands, two kinds are an error; where base R
# keys each operand alone (mtfrm(), as.vector()), they meet as labels, and
# the tests below pin that on the R they run on, so that a change in R shows.

iso <- as_isoweek(c("2021-W01", "2021-W02", "2021-W03", NA))
epi <- as_epiweek(c("2021-W01", "2021-W02"))
later <- as_isoweek(c("2021-W03", "2021-W05"))
# R 4.5 and later call as.vector() in the set functions only where the two
# operands are not of one class.
set_ops_keep_class <- getRversion() >= "4.5.0"

test_that("match, %in%, is.element and factor() find weeks of one kind and labels", {
  cases <- list(
    list(match(iso[c(3, 1, 4)], iso), c(3L, 1L, 4L)),
    list(match("2021-W03", iso), 3L),
    list(match(iso, c("2021-W03", NA)), c(NA, NA, 1L, 2L)),
    list(iso %in% c("2021-W01", "2021-W02"), c(TRUE, TRUE, FALSE, FALSE)),
    list(iso %in% NA, c(FALSE, FALSE, FALSE, TRUE)),
    list(is.element(iso, iso[2]), c(FALSE, TRUE, FALSE, FALSE)),
    list(is.element("2021-W02", iso), TRUE),
    list(is.element(c("2021-W02", "2021-W09"), epi), c(TRUE, FALSE)),
    list(as.integer(factor(iso, levels = seq(iso[1], iso[3]))), c(1L, 2L, 3L, NA)),
    list(as.integer(factor(iso, levels = c("2021-W03", "2021-W01"))), c(2L, NA, 1L, NA)),
    list(as.vector(table(factor(epi, levels = seq(epi[1], by = 1, length.out = 3)))),
         c(1L, 1L, 0L)),
    # Dates and numbers are no week labels: they find nothing.
    list(match(iso, as.Date("2021-01-04")), rep(NA_integer_, 4L)),
    list(iso %in% 2662L, rep(FALSE, 4L))
  )
  for (case in cases) expect_identical(case[[1]], case[[2]])
})

test_that("the keys of weeks are plain labels, the same however match() is reached", {
  expect_identical(mtfrm(iso), c("2021-W01", "2021-W02", "2021-W03", NA))
  expect_null(attributes(mtfrm(setNames(epi, c("a", "b")))))
  # Keys made earlier in the same frame don't change a later match.
  k <- mtfrm(iso)
  expect_identical(match(epi, epi), 1:2)
  # Compiled and inlined, match() gives the same answers, turn after turn;
  # matching two kinds in turn costs what a match costs.
  turns <- compiler::cmpfun(function(n) {
    for (i in seq_len(n)) found <- c(match("2021-W02", iso), match("2021-W02", epi))
    found
  })
  expect_identical(turns(3), c(2L, 2L))
  expect_lt(system.time(turns(300))[["elapsed"]], 5)
})

test_that("base R compares weeks of two kinds by their labels", {
  # ISO 2021-W01 and epi 2021-W01 are different weeks with the same label.
  expect_identical(match(iso, epi), c(1L, 2L, NA, NA))
  expect_identical(is.element(iso, epi), c(TRUE, TRUE, FALSE, FALSE))
  expect_identical(epi %in% iso, c(TRUE, TRUE))
  expect_identical(levels(factor(iso, levels = epi)), c("2021-W01", "2021-W02"))
  excluded <- factor(iso, exclude = epi)
  expect_identical(as.character(excluded), c(NA, NA, "2021-W03", NA))
  # One key column: merge() matches its keys as match() does.
  paired <- merge(data.frame(week = iso, cases = 1:4), data.frame(week = epi, tests = 5:6))
  expect_identical(paired$week, iso[1:2])
  # The safe way: one kind first. Year-weeks starting on Wednesday share
  # labels with ISO weeks that hold other days.
  wed <- as_yearweek(as.Date(c("2021-01-06", "2021-01-13")), "wed")
  expect_identical(format(wed), c("2021-W02", "2021-W03"))
  expect_identical(is.element(iso, wed), c(FALSE, TRUE, TRUE, FALSE))
  # ISO 2021-W01 holds Wednesday 6 January, ISO 2021-W02 the 13th.
  expect_identical(is.element(iso, as_isoweek(wed)), c(TRUE, TRUE, FALSE, FALSE))
  expect_identical(match(as_isoweek(wed), iso), 1:2)
})

test_that("base R's set functions give labels, or weeks where R keeps one class", {
  labels <- c("2021-W01", "2021-W02", "2021-W03", NA)
  cases <- list(
    list(union(iso, "2021-W05"), c(labels, "2021-W05")),
    list(union("2021-W09", iso[1]), c("2021-W09", "2021-W01")),
    list(intersect(iso, c("2021-W02", "2021-W09")), "2021-W02"),
    list(intersect(c("2021-W02", "x"), iso), "2021-W02"),
    list(setdiff(iso, c("2021-W01", NA)), c("2021-W02", "2021-W03")),
    # Two kinds: labels on every R.
    list(union(iso[1:2], epi), c("2021-W01", "2021-W02")),
    list(intersect(iso, epi), c("2021-W01", "2021-W02")),
    list(setdiff(iso, epi), c("2021-W03", NA)),
    list(setequal(iso[1:2], epi), TRUE),
    # One kind: weeks where R leaves them be, labels otherwise.
    list(union(iso, later), if (set_ops_keep_class) c(iso, later[2]) else c(labels, "2021-W05")),
    list(intersect(iso, later), if (set_ops_keep_class) later[1] else "2021-W03"),
    list(setdiff(iso, later), if (set_ops_keep_class) iso[c(1, 2, 4)] else labels[c(1, 2, 4)])
  )
  for (i in seq_along(cases)) expect_identical(cases[[i]][[1]], cases[[i]][[2]], info = i)
  # as.vector() gives labels as a factor's does; numeric modes the indices.
  expect_identical(as.vector(iso), labels)
  expect_identical(as.vector(iso, "character"), labels)
  expect_identical(as.vector(iso, "integer"), as.vector(unclass(iso)))
  expect_identical(as.vector(epi, "list"), list(epi[1], epi[2]))
})

test_that("kivund's own methods, seeing both operands, refuse two kinds", {
  calls <- alist(iso == epi, c(iso, epi), seq(iso[1], epi[2]))
  if (requireNamespace("vctrs", quietly = TRUE)) {
    calls <- c(calls, alist(vctrs::vec_in(iso, epi), vctrs::vec_match(epi, iso)))
  }
  for (call in calls) {
    expect_error(eval(call), class = "kivund_error_mixed_kinds", info = deparse(call))
  }
  # Several key columns reach merge() through rbind(), which checks.
  left <- data.frame(week = iso, region = "north", cases = 1:4)
  expect_error(merge(left, data.frame(week = epi, region = "north", tests = 1:2)),
               class = "kivund_error_mixed_kinds")
  expect_identical(merge(left, data.frame(week = iso[2], region = "north", tests = 7L))$tests, 7L)
})

test_that("the set generics that dplyr attaches keep the kind and refuse two kinds", {
  skip_if_not_installed("generics")
  cases <- list(
    list(generics::union(iso, later), c(iso, later[2])),
    list(generics::union(iso, "2021-W05"), c(iso, "2021-W05")),
    list(generics::union(iso, NA), iso),
    list(generics::union(iso[1], factor("2021-W05")), c(iso[1], "2021-W05")),
    list(generics::intersect(iso, "2021-W03"), later[1]),
    list(generics::intersect(iso, later), later[1]),
    list(generics::setdiff(epi, NULL), epi),
    list(generics::setdiff(iso, later), iso[c(1, 2, 4)]),
    list(generics::setdiff(iso, NA), iso[1:3])
  )
  for (i in seq_along(cases)) expect_identical(cases[[i]][[1]], cases[[i]][[2]], info = i)
  for (call in alist(generics::union(iso, epi), generics::intersect(epi, iso),
                     generics::setdiff(iso, as.Date("2021-01-04")),
                     generics::intersect(iso, 2662L))) {
    expect_error(eval(call), class = "kivund_error_mixed_kinds", info = deparse(call))
  }
})

test_that("merge() joins data frames on weeks and on labels", {
  left <- data.frame(week = iso[1:3], cases = 1:3)
  joined <- merge(left, data.frame(week = iso[c(3, 1)], deaths = c(30L, 10L)))
  expect_identical(joined$week, iso[c(1, 3)])
  expect_identical(joined$deaths, c(10L, 30L))
  by_label <- merge(left, data.frame(week = c("2021-W03", "2021-W09"), deaths = 1:2))
  expect_identical(by_label$cases, 3L)
})

test_that("joins in dplyr compare weeks of one kind and refuse two kinds", {
  skip_if_not_installed("dplyr")
  left <- data.frame(week = iso[1:3], cases = 1:3)
  joined <- dplyr::inner_join(left, data.frame(week = iso[2], deaths = 5L), by = "week")
  expect_identical(joined$week, iso[2])
  # dplyr before 1.1 rewraps the error in its own words.
  expect_error(dplyr::inner_join(left, data.frame(week = epi, deaths = 1:2), by = "week"))
})

test_that("tidyr::full_seq() fills every week between the first and the last", {
  skip_if_not_installed("tidyr")
  for (w in list(iso, epi, as_yearweek(c("2021-W05", NA, "2021-W01"), "wed"))) {
    filled <- tidyr::full_seq(w, 1)
    expect_identical(filled, seq(min(w, na.rm = TRUE), max(w, na.rm = TRUE)))
  }
  expect_identical(tidyr::full_seq(iso[c(1, 3)], 2), iso[c(1, 3)])
  expect_error(tidyr::full_seq(iso[1:2], 2), class = "kivund_error_argument")
  expect_error(tidyr::full_seq(iso, 0.5), class = "kivund_error_argument")
})
