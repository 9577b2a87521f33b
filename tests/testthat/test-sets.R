# match(), %in%, is.element(), factor(levels =) and merge() compare weeks of
# one kind by their week indices, read text as labels of the weeks' kind,
# and refuse weeks of another kind as `==` does; union(), intersect() and
# setdiff() keep the kind.

iso <- as_isoweek(c("2021-W01", "2021-W02", "2021-W03", NA))
epi <- as_epiweek(c("2021-W01", "2021-W02"))

test_that("match and %in% find weeks of the same kind and labels, and refuse other kinds", {
  expect_identical(match(iso[c(3, 1, 4)], iso), c(3L, 1L, 4L))
  expect_identical(match("2021-W03", iso), 3L)
  expect_identical(iso %in% c("2021-W01", "2021-W02"), c(TRUE, TRUE, FALSE, FALSE))
  expect_identical(iso %in% NA, c(FALSE, FALSE, FALSE, TRUE))
  expect_identical(is.element(iso, iso[2]), c(FALSE, TRUE, FALSE, FALSE))
  expect_identical(is.element("2021-W02", iso), TRUE)
  for (call in alist(match(iso, epi), match(epi, iso), iso %in% epi, epi %in% iso,
                     is.element(iso, epi), is.element(epi, iso),
                     iso %in% as.Date("2021-01-04"), iso %in% 2662L)) {
    expect_error(eval(call), class = "kivund_error_mixed_kinds", info = deparse(call))
  }
})

test_that("the same holds where R compiles match() into the calling function", {
  # From its third call on, a closure is byte-compiled and match() inlined:
  # the answer must not change with the call count.
  same <- function(a, b) match(a, b)
  within <- function(a, b) a %in% b
  for (i in 1:4) {
    expect_identical(same(iso, iso[3:1]), c(3L, 2L, 1L, NA))
    expect_identical(within(iso, "2021-W02"), c(FALSE, TRUE, FALSE, FALSE))
    expect_error(within(iso, epi), class = "kivund_error_mixed_kinds")
  }
})

test_that("match() written inline into compiled code keeps kinds apart and finds labels", {
  # The compiler writes match() itself inline into these functions, so no
  # base function stands between them and the weeks' mtfrm() method.
  direct <- compiler::cmpfun(function(a, b) match(a, b))
  expect_error(direct(iso, epi), class = "kivund_error_mixed_kinds")
  expect_error(direct(epi, iso), class = "kivund_error_mixed_kinds")
  expect_error(direct(iso, as_yearweek(iso, "wed")), class = "kivund_error_mixed_kinds")
  expect_identical(direct(iso, iso[3:1]), c(3L, 2L, 1L, NA))
  expect_identical(direct(iso, c("2021-W03", NA)), c(NA, NA, 1L, 2L))
  expect_identical(direct("2021-W02", epi), 2L)
  # The same in a package's namespace, as its installed code is compiled.
  in_package <- function(a, b) match(a, b)
  environment(in_package) <- asNamespace("stats")
  in_package <- compiler::cmpfun(in_package)
  expect_error(in_package(epi, iso), class = "kivund_error_mixed_kinds")
  expect_identical(in_package(epi, epi[2]), c(NA, 1L))
  # Two calls from one frame, each with one kind of week and text, are two
  # matches, not a mix; so are many in a loop.
  apart <- compiler::cmpfun(function(a, b) {
    for (i in 1:3) found <- c(match(a, "2021-W01"), match("2021-W02", b))
    found
  })
  expect_identical(apart(iso, epi), c(1L, NA, NA, NA, 2L))
})

test_that("union(), intersect() and setdiff() keep the kind of weeks, or refuse two kinds", {
  later <- as_isoweek(c("2021-W03", "2021-W05"))
  cases <- list(
    list(union(iso, later), as_isoweek(c("2021-W01", "2021-W02", "2021-W03", NA, "2021-W05"))),
    list(union(iso, "2021-W05"), c(iso, "2021-W05")),
    list(union(iso, NA), iso),
    list(intersect(iso, later), later[1]),
    list(intersect(iso, c("2021-W02", "2021-W09")), iso[2]),
    list(setdiff(iso, later), iso[c(1, 2, 4)]),
    list(setdiff(iso, NA), iso[1:3]),
    # With text first, the answer is text.
    list(union("2021-W09", iso[1]), c("2021-W09", "2021-W01")),
    list(intersect(c("2021-W02", "x"), iso), "2021-W02")
  )
  for (case in cases) expect_identical(case[[1]], case[[2]])
  for (call in alist(union(iso, epi), intersect(epi, iso), setdiff(iso, epi),
                     union(iso, as.Date("2021-01-04")), intersect(iso, 2662L))) {
    expect_error(eval(call), class = "kivund_error_mixed_kinds", info = deparse(call))
  }
  # Everywhere else as.vector() gives the indices, as for any integer vector.
  expect_identical(as.vector(iso), as.vector(unclass(iso)))
  expect_identical(as.vector(iso, "character"), format(iso))
})

test_that("the set generics that dplyr attaches keep the kind too", {
  skip_if_not_installed("generics")
  later <- as_isoweek(c("2021-W03", "2021-W05"))
  expect_identical(generics::union(iso, later), union(iso, later))
  expect_identical(generics::intersect(iso, "2021-W03"), later[1])
  expect_identical(generics::setdiff(epi, NULL), epi)
  expect_identical(generics::union(iso[1], factor("2021-W05")), union(iso[1], factor("2021-W05")))
  expect_identical(generics::setdiff(iso, later), iso[c(1, 2, 4)])
  for (call in alist(generics::union(iso, epi), generics::intersect(epi, iso),
                     generics::setdiff(iso, as.Date("2021-01-04")))) {
    expect_error(eval(call), class = "kivund_error_mixed_kinds", info = deparse(call))
  }
})

test_that("factor(levels =) takes weeks of its own kind and labels only", {
  f <- factor(iso, levels = seq(iso[1], iso[3]))
  expect_identical(as.integer(f), c(1L, 2L, 3L, NA))
  expect_identical(levels(factor(iso[1:2], levels = c("2021-W02", "2021-W01"))),
                   c("2021-W02", "2021-W01"))
  expect_error(factor(epi, levels = iso), class = "kivund_error_mixed_kinds")
  expect_error(factor(iso, levels = epi), class = "kivund_error_mixed_kinds")
  expect_identical(as.vector(table(factor(epi, levels = seq(epi[1], by = 1, length.out = 3)))),
                   c(1L, 1L, 0L))
})

test_that("merge() joins on weeks of one kind and refuses two kinds", {
  left <- data.frame(week = iso[1:3], cases = 1:3)
  right <- data.frame(week = iso[c(3, 1)], deaths = c(30L, 10L))
  joined <- merge(left, right)
  expect_identical(joined$week, iso[c(1, 3)])
  expect_identical(joined$deaths, c(10L, 30L))
  expect_error(merge(left, data.frame(week = epi, deaths = 1:2)),
               class = "kivund_error_mixed_kinds")
  # Several keys go through rbind(), which refuses the mix too.
  left$region <- right$region <- "north"
  expect_error(merge(left, data.frame(week = epi, region = "north", deaths = 1:2)),
               class = "kivund_error_mixed_kinds")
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
