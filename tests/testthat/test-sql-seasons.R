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
      w <- k$r(days)
      for (start in season_sql_starts) {
        info <- paste(engine, name, "start", start)
        expect_same_days(as.integer(got[[paste0("season_", start)]]), week_season_year(w, start), days, info)
        expect_same_days(as.integer(got[[paste0("week_", start)]]), week_of_season(w, start), days, info)
      }
    }
    # NULL stays NULL.
    nulls <- DBI::dbGetQuery(con, paste("SELECT", week_season_sql("d", con = con), "AS s,",
                                        week_season_sql("d", con = con, what = "week"), "AS w",
                                        "FROM (SELECT CAST(NULL AS DATE) AS d) AS t"))
    expect_true(is.na(nulls$s) && is.na(nulls$w))
  })
}

test_that("week_season_sql() checks its arguments as week_sql() does", {
  expect_error(week_season_sql("d", dialect = "postgres", start = 53), class = "kivund_error_argument")
  expect_error(week_season_sql("d", dialect = "postgres", what = "label"), class = "kivund_error_argument")
  expect_error(week_season_sql("d", "epi", firstday = 1, dialect = "postgres"), class = "kivund_error_argument")
  expect_error(week_season_sql(NA_character_, dialect = "postgres"), class = "kivund_error_argument")
  # The start is written as a number; the column is quoted as a name.
  sql <- week_season_sql("on\"set", "epi", dialect = "postgres", what = "week", start = 31)
  expect_match(sql, "\"on\"\"set\"", fixed = TRUE)
  expect_match(sql, "< 31 THEN", fixed = TRUE)
})
