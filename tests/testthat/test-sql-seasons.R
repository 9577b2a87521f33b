# The season parts in SQL agree with R on the days exactness_days() gives
# (every day of 1900 to 2100 in CI), in
# every engine that runs here, for ISO, epi and year-weeks and for seasons
# that start at week 1, at week 27, at the usual week 40 and at week 52.

season_sql_kinds <- list(
  iso = list(kind = "iso", r = as_isoweek),
  epi = list(kind = "epi", r = as_epiweek),
  year3 = list(kind = "year", firstday = 3L, r = function(x) as_yearweek(x, 3L))
)
season_sql_starts <- c(1L, 27L, 40L, 52L)

# Columns season_<start> and week_<start> of `got` hold the season parts of
# the weeks `w` for each start.
expect_season_columns <- function(got, w, days, info, read = identity) {
  for (start in season_sql_starts) {
    info_start <- paste(info, "start", start)
    expect_same_days(read(got[[paste0("season_", start)]]), week_season_year(w, start), days, info_start)
    expect_same_days(read(got[[paste0("week_", start)]]), week_of_season(w, start), days, info_start)
  }
}

for (engine in names(database_engines)) {
  test_that(paste(engine, "gives kivund's seasons through week_season_sql() on the days of 1900 to 2100"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    days <- exactness_days()
    table <- write_days(con, "kivund_season_days", days)
    for (name in names(season_sql_kinds)) {
      k <- season_sql_kinds[[name]]
      part <- function(what, start) {
        if (is.null(k$firstday)) week_season_sql("d", k$kind, con = con, what = what, start = start)
        else week_season_sql("d", k$kind, k$firstday, con = con, what = what, start = start)
      }
      columns <- list()
      for (start in season_sql_starts) {
        columns[[paste0("season_", start)]] <- part("season", start)
        columns[[paste0("week_", start)]] <- part("week", start)
      }
      got <- table |>
        dplyr::transmute(d, !!!columns) |>
        dplyr::arrange(d) |>
        dplyr::collect()
      # Each engine's integer type, read as R's.
      expect_season_columns(got, k$r(days), days, paste(engine, name), as.integer)
    }
    # NULL stays NULL.
    nulls <- DBI::dbGetQuery(con, paste("SELECT", week_season_sql("d", con = con), "AS s,",
                                        week_season_sql("d", con = con, what = "week"), "AS w",
                                        "FROM (SELECT CAST(NULL AS DATE) AS d) AS t"))
    expect_true(is.na(nulls$s) && is.na(nulls$w))
  })
}

for (engine in function_engines) {
  test_that(paste(engine, "gives kivund's seasons through its week functions, and checks the start"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    create_week_functions(con)
    days <- exactness_days()
    table <- write_days(con, "kivund_season_days", days)
    for (name in names(season_sql_kinds)) {
      k <- season_sql_kinds[[name]]
      week <- switch(k$kind, iso = quote(as_isoweek(d)), epi = quote(as_epiweek(d)),
                     year = bquote(as_yearweek(d, .(k$firstday))))
      columns <- list()
      for (start in season_sql_starts) {
        columns[[paste0("season_", start)]] <- bquote(week_season_year(w, .(start)))
        columns[[paste0("week_", start)]] <- bquote(week_of_season(w, .(start)))
      }
      got <- table |>
        dplyr::mutate(w = !!week) |>
        dplyr::transmute(d, !!!columns) |>
        dplyr::arrange(d) |>
        dplyr::collect()
      # Integers, as the functions are declared.
      expect_season_columns(got, k$r(days), days, paste(engine, name))
    }
    one <- function(d, start) {
      sprintf("SELECT week_season_year(%1$s, %2$s) AS s, week_of_season(%1$s, %2$s) AS w", d, start)
    }
    # NULL in, NULL out, for the week and for the start; the 2026/27 ISO
    # season's week 53 as R has it.
    expect_true(all(is.na(unlist(DBI::dbGetQuery(con, one("CAST(NULL AS DATE)", "40"))))))
    expect_true(all(is.na(unlist(DBI::dbGetQuery(con, one("DATE '2026-12-28'", "CAST(NULL AS INTEGER)"))))))
    got <- DBI::dbGetQuery(con, one("DATE '2026-12-28'", "40"))
    expect_identical(c(as.integer(got$s), as.integer(got$w)), c(2026L, 14L))
    # A start outside 1 to 52 is the engine's error, naming `start`; a
    # fraction or a word, an error too (in PostgreSQL, of the types).
    for (start in c("0", "53", "-1", "40.5", "'forty'")) {
      message <- query_error(con, one("DATE '2026-12-28'", start))
      expect_false(is.null(message), info = paste(engine, start))
      if (!start %in% c("0", "53", "-1")) next
      # RMariaDB loses the server's message when an error comes as rows
      # are sent; raised in WHERE on constants, before any row, it arrives.
      if (engine == "mariadb") {
        message <- query_error(con, sprintf(
          "SELECT 1 AS w FROM kivund_season_days WHERE week_of_season(DATE '2026-12-28', %s) IS NOT NULL", start))
      }
      expect_match(message, "`start` must be a week number from 1 to 52", fixed = TRUE,
                   info = paste(engine, start))
    }
  })
}

test_that("week_season_sql() checks its arguments as week_sql() does", {
  expect_error(week_season_sql("d", dialect = "postgres", start = 53), class = "kivund_error_argument")
  expect_error(week_season_sql("d", dialect = "postgres", what = "label"), class = "kivund_error_argument")
  expect_error(week_season_sql("d", "epi", firstday = 1, dialect = "postgres"), class = "kivund_error_argument")
  expect_error(week_season_sql(NA_character_, dialect = "postgres"), class = "kivund_error_argument")
  # The start is written as a number; the column is quoted as a name. (SQL
  # text is DBI's or dbplyr's class.)
  skip_if_not_installed("DBI")
  sql <- week_season_sql("on\"set", "epi", dialect = "postgres", what = "week", start = 31)
  expect_match(sql, "\"on\"\"set\"", fixed = TRUE)
  expect_match(sql, "< 31 THEN", fixed = TRUE)
})
