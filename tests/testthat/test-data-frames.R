# What the three data-frame functions share: the columns users name, the
# groups they tell apart, and the class of what they return.

# Each of the functions on weekly counts (`week`, `n`) with the group
# columns `...`: every result has one run of rows per group, in the groups'
# order.
frame_functions <- list(
  complete_season_weeks = function(data, ...) complete_season_weeks(data, week, ...),
  season_baseline = function(data, ...) season_baseline(data, week, n, ..., seasons = 1),
  rebin_weeks = function(data, ...) rebin_weeks(data, week, n, ..., to = as_isoweek(NA))
)

# The groups of `groups` (a data frame, one row per group) over twelve ISO
# weeks around the start of the season 2021/22, each group (of up to ten)
# without one week of its own: a result with groups merged has fewer rows
# than `rows_per_group` says, or repeats a week.
weekly_groups <- function(groups) {
  weeks <- as_isoweek("2021-W35") + 0:11
  g <- nrow(groups)
  grid <- groups[rep(seq_len(g), each = length(weeks)), , drop = FALSE]
  grid$week <- rep(weeks, g)
  grid$n <- seq_len(g * length(weeks))
  plain_rows(grid[-((seq_len(g) - 1L) * length(weeks) + seq_len(g) + 1L), , drop = FALSE])
}
rows_per_group <- c(complete_season_weeks = 12L, season_baseline = 52L, rebin_weeks = 11L)

# A data frame with plain row names, also in its data-frame columns.
plain_rows <- function(x) {
  if (!is.data.frame(x)) return(x)
  for (j in seq_along(x)) x[[j]] <- plain_rows(x[[j]])
  attr(x, "row.names") <- .set_row_names(nrow(x))
  x
}

test_that("each function keeps groups apart by their values and returns them in their order", {
  e <- "\u00e9"
  cases <- list(
    # name = list(groups, the groups' sorted order)
    "text that joins alike" = list(data.frame(a = c("x.y", "x"), b = c("z", "y.z")), 2:1),
    "NA and the text NA" = list(data.frame(a = c(NA, "NA", "N")), c(3L, 2L, 1L)),
    "text in two encodings and its neighbours" = list(data.frame(a = c(enc2utf8(e), "e", "f")), c(2:3, 1L)),
    "numbers, NA and NaN" = list(data.frame(a = c(1.5, NA, NaN, -2)), c(4L, 1L, 2L, 3L)),
    "logical values" = list(data.frame(a = c(TRUE, NA, FALSE)), c(3L, 1L, 2L)),
    "factors in the order of their levels" = list(
      data.frame(a = factor(c("a", "b", NA), levels = c("c", "b", "a"))), c(2L, 1L, 3L)),
    "days apart by a fraction" = list(data.frame(a = .Date(c(18262.5, 18262))), 2:1),
    "date-times" = list(data.frame(a = .POSIXct(c(60, 0.5), tz = "UTC")), 2:1),
    "date-times as POSIXlt" = list(data.frame(a = I(as.POSIXlt(.POSIXct(c(60, 0.5), tz = "UTC")))), 2:1),
    "weeks and seasons" = list(data.frame(a = as_epiweek(c("2020-W02", "2020-W01")),
                                          b = week_season(as_epiweek(c("2020-W02", "2020-W01")))), 2:1),
    "versions, ordered as versions" = list(data.frame(a = package_version(c("1.10", "1.9"))), 2:1),
    "a data-frame column" = list(local({
      d <- data.frame(id = 1:3)
      d$pair <- data.frame(x = c(2, 1, 1), y = c("a", "b", "a"))
      d["pair"]
    }), c(3L, 2L, 1L))
  )
  for (name in names(cases)) {
    groups <- cases[[name]][[1]]
    by <- names(groups)
    data <- weekly_groups(groups)
    for (f in names(frame_functions)) {
      out <- do.call(frame_functions[[f]], c(list(data), as.list(by)))
      label <- paste(f, name, sep = ": ")
      per <- rows_per_group[[f]]
      expect_identical(nrow(out), nrow(groups) * per, label = label)
      # The first row of each group's run holds the groups in their order.
      firsts <- out[seq(1L, by = per, length.out = nrow(groups)), by, drop = FALSE]
      want <- groups[cases[[name]][[2]], , drop = FALSE]
      expect_identical(plain_rows(firsts), plain_rows(want), label = label)
    }
  }
})

test_that("values match() finds equal make one group: encodings, 0 and -0", {
  e <- "\u00e9"
  data <- weekly_groups(data.frame(a = c(enc2utf8(e), "b"), z = c(0, 1)))
  latin1 <- data$a == e & data$week > "2021-W40"
  data$a[latin1] <- iconv(e, "UTF-8", "latin1")
  data$z[data$z == 0 & latin1] <- -0
  expect_true(any(Encoding(data$a) == "latin1"))
  for (f in names(frame_functions)) {
    out <- frame_functions[[f]](data, a, z)
    expect_identical(nrow(out), 2L * rows_per_group[[f]], label = f)
  }
})

test_that("groups are numbered as match() tells values apart and order() sorts them", {
  # The groups of a plain-R reference: match() column by column.
  reference <- function(columns, n) {
    id <- rep(1L, n)
    for (column in columns) {
      pair <- paste(id, match(column, column))
      id <- match(pair, pair)
    }
    id
  }
  same_partition <- function(a, b) identical(match(a, a), match(b, b))
  make_column <- function(kind, n, distinct) {
    switch(kind,
      int = sample(c(seq_len(distinct), NA), n, TRUE),
      dbl = sample(c(seq_len(distinct) / 3, NA, NaN, 0, -0), n, TRUE),
      chr = sample(c(letters[seq_len(distinct)], NA, "NA", "\u00e9", iconv("\u00e9", "UTF-8", "latin1")), n, TRUE),
      lgl = sample(c(TRUE, FALSE, NA), n, TRUE),
      fct = factor(sample(c(letters[seq_len(distinct)], NA), n, TRUE), levels = rev(letters[1:10])))
  }
  seeds <- cases_to_run(1:200, n = 20)
  for (seed in seeds) {
    set.seed(seed)
    n <- sample(c(1:5, 50, 2000), 1)
    width <- sample(c(1:4, 20), 1)
    kinds <- sample(c("int", "dbl", "chr", "lgl", "fct"), width, TRUE)
    columns <- lapply(kinds, make_column, n = n, distinct = sample(1:6, 1))
    names(columns) <- paste0("c", seq_along(columns))
    got <- number_groups(columns, n)
    label <- sprintf("seed %d: %s", seed, paste(kinds, collapse = " "))
    expect_true(same_partition(got$id, reference(columns, n)), label = label)
    # Group g first appears at first_row[g], and the groups are sorted.
    expect_identical(got$id[got$first_row], seq_along(got$first_row), label = label)
    expect_identical(got$first_row, match(seq_along(got$first_row), got$id), label = label)
    sorted <- do.call(order, c(unname(lapply(columns, `[`, got$first_row)), list(method = "radix")))
    expect_identical(sorted, seq_along(sorted), label = label)
  }
  expect_identical(number_groups(list(), 3L), list(id = rep(1L, 3), first_row = 1L))
  expect_identical(number_groups(list(a = character()), 0L), list(id = integer(), first_row = integer()))
})

test_that("every function takes its columns alike and gives back the class it was given", {
  data <- weekly_groups(data.frame(region = c("north", "south"), site = c("a", "b")))
  for (f in names(frame_functions)) {
    run <- frame_functions[[f]]
    base <- run(data, region, site)
    expect_identical(class(base), "data.frame", label = f)
    expect_identical(run(data, "region", "site"), base, label = f)
    # A group named twice, or also as the week, counts once.
    expect_identical(run(data, region, site, region, week), base, label = f)
    err <- expect_error(run(data, nope), class = "kivund_error_argument")
    expect_identical(err$arg, "...", label = f)
    twice <- cbind(data, region = "again")
    err <- expect_error(run(twice, region), class = "kivund_error_argument")
    expect_identical(err$arg, "...", label = f)
    listed <- data
    listed$tags <- as.list(seq_len(nrow(data)))
    err <- expect_error(run(listed, tags), class = "kivund_error_argument")
    expect_identical(err$arg, "...", label = f)
    expect_error(run(transform(data, z = complex(real = n)), z), class = "kivund_error_argument")
    expect_error(run(data$n, region), class = "kivund_error_argument")

    skip_if_not_installed("dplyr")
    tbl <- tibble::as_tibble(data)
    expect_s3_class(run(tbl, region, site), "tbl_df")
    grouped <- run(dplyr::group_by(tbl, region), site)
    expect_s3_class(grouped, "grouped_df")
    expect_identical(dplyr::group_vars(grouped), "region", label = f)
    expect_identical(as.data.frame(dplyr::ungroup(grouped)), base, label = f)
    skip_if_not_installed("data.table")
    # A key and an index of the rows given say nothing of the rows returned.
    keyed <- data.table::as.data.table(data)
    data.table::setkeyv(keyed, "n")
    data.table::setindexv(keyed, "site")
    dt <- run(keyed, region, site)
    expect_s3_class(dt, "data.table")
    expect_identical(as.data.frame(dt), base, label = f)
    expect_null(data.table::key(dt), label = f)
    expect_null(data.table::indices(dt), label = f)
    # A data.table that takes columns by reference, without a copy.
    expect_silent(data.table::set(dt, j = "added", value = 1))
    expect_identical(dt$added, rep(1, nrow(dt)), label = f)
  }
})

test_that("a column kept in the result under a name the function makes is refused", {
  data <- weekly_groups(data.frame(mean = "x", days_covered = "y", seasons = "z", q25 = "q"))
  renamed <- function(x, ...) {
    names(x)[match(names(list(...)), names(x))] <- unlist(list(...))
    x
  }
  counts <- weekly_groups(data.frame(region = c("a", "b")))
  days <- transform(counts, first = as.Date(week), last = as.Date(week) + 6)
  cases <- list(
    # call, the argument whose column clashes, its name
    list(quote(season_baseline(data, week, n, mean)), "...", "mean"),
    list(quote(season_baseline(data, week, n, seasons)), "...", "seasons"),
    list(quote(season_baseline(data, week, n, q25)), "...", "q25"),
    list(quote(season_baseline(renamed(data, week = "max"), max, n)), "week", "max"),
    list(quote(rebin_weeks(data, week, n, days_covered, to = as_epiweek(NA))), "...", "days_covered"),
    list(quote(rebin_weeks(renamed(counts, n = "days_covered"), week, days_covered, to = as_epiweek(NA))),
         "n", "days_covered"),
    list(quote(rebin_weeks(renamed(days, week = "when", region = "week"), c(first, last), n, "week", to = as_epiweek(NA))),
         "...", "week"),
    list(quote(rebin_weeks(renamed(days, week = "when", n = "week"), c(first, last), week,
                           to = as_epiweek(NA))), "n", "week")
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    err <- expect_error(eval(case[[1]]), class = "kivund_error_name_clash", label = label)
    expect_s3_class(err, "kivund_error_argument")
    expect_identical(c(err$arg, err$name), c(case[[2]], case[[3]]), label = label)
  }
  # The groups of a grouped data frame are kept too.
  if (requireNamespace("dplyr", quietly = TRUE)) {
    expect_error(season_baseline(dplyr::group_by(data, mean), week, n), class = "kivund_error_name_clash")
  }
  # A column the result does not keep may bear any name: a value named
  # `seasons`, a series named `n` beside the counts named otherwise.
  band <- season_baseline(renamed(counts, n = "seasons"), week, seasons, region, seasons = 1)
  expect_identical(names(band)[1:3], c("region", "week", "seasons"))
  band <- season_baseline(renamed(counts, n = "cases", region = "n"), week, cases, n, seasons = 1)
  expect_identical(names(band)[1:3], c("n", "week", "seasons"))
  expect_identical(nrow(band), 2L * 52L)
  expect_identical(nrow(complete_season_weeks(data, week, mean, days_covered)), 12L)
})

test_that("a tsibble gets its missing weeks and stays a valid tsibble", {
  skip_if_not_installed("tsibble")
  data <- tsibble::tsibble(week = as_isoweek(c("2021-W01", "2021-W03", "2021-W01", "2021-W04")),
                           region = c("a", "a", "b", "b"), n = 1:4, key = region, index = week)
  full <- complete_season_weeks(data, week, region, fill = list(n = 0L))
  expect_s3_class(full, "tbl_ts")
  expect_identical(nrow(full), 8L)
  # The key's rows are those of the new table, as tsibble builds them.
  expect_identical(lengths(tsibble::key_rows(full)), c(4L, 4L))
  expect_identical(full$n, c(1L, 0L, 2L, 0L, 3L, 0L, 0L, 4L))
})
