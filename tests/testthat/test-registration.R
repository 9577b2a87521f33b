test_that("the routines are registered with their argument counts, the four core conversions first", {
  routines <- getDLLRegisteredRoutines("kivund")$.Call
  counts <- vapply(routines, function(r) r$numParameters, integer(1))
  expect_identical(counts, c(as_grouped_week_from_date = 3L, as_date_from_isoweek = 1L,
                             as_date_from_epiweek = 1L, as_date_from_yearweek = 2L,
                             as_grouped_week_from_plain_date = 3L, format_week_labels = 2L, parse_week_text = 3L,
                             week_label_part = 3L, make_weeks = 4L, shift_weeks = 2L, week_days_covered = 4L,
                             group_utc_seconds = 2L, utc_day_span = 1L,
                             group_zoned_seconds = 3L,
                             zoned_midnights = 2L, group_posixlt_dates = 4L,
                             week_extremes = 2L,
                             format_week_layout = 3L,
                             week_season_part = 4L, week_season_codes = 3L, make_season_weeks = 6L,
                             move_to_season = 6L,
                             days_of_week_numbers = 4L, count_week_conventions = 5L,
                             read_week_numbers = 1L, rebin_counts = 10L, group_ids = 1L,
                             missing_series_weeks = 5L, row_summaries = 3L))
  expect_length(getDLLRegisteredRoutines("kivund")$.C, 0)
  expect_length(getDLLRegisteredRoutines("kivund")$.External, 0)
})

test_that("a call with the wrong number of arguments is refused before it runs", {
  expect_error(.Call(C_as_grouped_week_from_date, as_date_int(1L), "kivund_isoweek"),
               "expecting 3")
  expect_error(.Call(C_as_date_from_isoweek, 1L, 1L), "expecting 1")
  expect_error(.Call(C_as_date_from_yearweek, 1L), "expecting 2")
})

test_that("routines are reached only through their registered symbols", {
  # Symbols are forced: a name string is not looked up, registered or not.
  expect_error(.Call("as_date_from_isoweek", 1L, PACKAGE = "kivund"))
  expect_error(.Call("as_date_from_isoweek", 1L))
  # Dynamic lookup is off: the shared routine behind the three week-start
  # routines is not reachable at all.
  expect_error(getNativeSymbolInfo("as_date_from_grouped_week", "kivund"))
  expect_error(.Call("as_date_from_grouped_week", 1L, 1L, PACKAGE = "kivund"))
  expect_s3_class(C_as_date_from_isoweek, "CallRoutine")
})

test_that("the installed namespace and the reference pages follow the method table", {
  ns <- asNamespace("kivund")
  registered <- getNamespaceInfo(ns, "S3methods")
  lines <- ns$week_namespace_lines()
  # S3method(generic,class,fun) or S3method(generic,class)
  parts <- regmatches(lines, regexec("^S3method\\(\"?([^\",]+)\"?,([^,]+)(,([^)]+))?\\)$", lines))
  expected <- vapply(parts, function(p) paste(sub("^.*::", "", p[2]), p[3]), "")
  # Methods of kivund's own summary, convention and season classes are
  # exported by roxygen, not listed.
  registered <- registered[!registered[, 2] %in% c("kivund_week_summary", "kivund_week_conventions") &
                             !grepl("kivund_season", registered[, 2], fixed = TRUE), , drop = FALSE]
  expect_setequal(paste(registered[, 1], registered[, 2]), expected)

  aliases <- unlist(lapply(tools::Rd_db("kivund"), function(rd) {
    tags <- vapply(rd, attr, "", "Rd_tag")
    vapply(rd[tags == "\\alias"], function(a) as.character(a[[1]]), "")
  }))
  pages <- c(unique(ns$week_methods$page), "week-constructors")
  for (page in pages) {
    wanted <- sub("^\\\\alias\\{(.*)\\}$", "\\1", ns$week_rd_aliases(page))
    expect_true(all(wanted %in% aliases), info = page)
  }
})
