# The SQL functions against live engines: the same week starts, labels,
# years and numbers as in R, on every day of 1900 to 2100 and at the ends
# of each engine's date range.

engines <- list(postgres = postgres_connection, duckdb = duckdb_connection)

# Every kind of week: the SQL call on a date column `d`, and the R function.
kinds <- c(list(iso = list("as_isoweek(d)", as_isoweek),
                epi = list("as_epiweek(d)", as_epiweek)),
           lapply(setNames(1:7, paste0("year", 1:7)), function(f) {
             list(sprintf("as_yearweek(d, %d)", f), function(x) as_yearweek(x, f))
           }))

# Day numbers back from the engine, whatever type its driver gives them.
as_days <- function(x) structure(as.double(x), class = "Date")

week_function_names_expected <- c("as_isoweek", "as_epiweek", "as_yearweek", "week_label",
                                  "week_year", "week_number", "week_end")

# RPostgreSQL turns a failed query into a warning and NULL; other drivers
# raise an error. Either way the query failed.
query_fails <- function(con, query) {
  outcome <- tryCatch(DBI::dbGetQuery(con, query), error = function(e) NULL,
                      warning = function(w) NULL)
  is.null(outcome)
}

# Week ends are checked where they fall inside the engine's range.
check_days <- function(con, days, info, ends = TRUE) {
  DBI::dbWriteTable(con, "kivund_days", data.frame(t = as.integer(days)), overwrite = TRUE)
  on.exit(DBI::dbRemoveTable(con, "kivund_days"))
  for (kind in names(kinds)) {
    week <- kinds[[kind]][[1]]
    query <- sprintf(paste(
      "SELECT t, %1$s - DATE '1970-01-01' AS start, week_label(%1$s) AS label,",
      "week_year(%1$s) AS year, week_number(%1$s) AS number",
      if (ends) ", week_end(%1$s) - DATE '1970-01-01' AS finish" else "",
      "FROM (SELECT t, DATE '1970-01-01' + t AS d FROM kivund_days) AS days ORDER BY t"), week)
    got <- DBI::dbGetQuery(con, query)
    w <- kinds[[kind]][[2]](as_days(got$t))
    expect_identical(as.double(got$start), as.double(unclass(week_start(w))), info = paste(info, kind))
    expect_identical(got$label, format(w), info = paste(info, kind))
    expect_identical(as.integer(got$year), week_year(w), info = paste(info, kind))
    expect_identical(as.integer(got$number), week_number(w), info = paste(info, kind))
    if (ends) {
      expect_identical(as.double(got$finish), as.double(unclass(week_end(w))),
                       info = paste(info, kind))
    }
  }
}

for (engine in names(engines)) {
  test_that(paste(engine, "gives kivund's weeks on every day of 1900 to 2100"), {
    con <- engines[[engine]]()
    on.exit(disconnect(con))
    create_week_functions(con)
    days <- seq(as.Date("1900-01-01"), as.Date("2100-12-31"), by = "day")
    check_days(con, unclass(days), engine)
  })

  test_that(paste(engine, "gives kivund's weeks at the ends of its date range, NULL for NULL"), {
    con <- engines[[engine]]()
    on.exit(disconnect(con))
    create_week_functions(con)
    # The engine's first and last dates, found by asking it.
    ends <- if (engine == "postgres") c("4714-11-24 BC", "5874897-12-31") else
      c("5877642-06-25 (BC)", "5881580-07-10")
    limits <- vapply(ends, function(e) {
      as.double(DBI::dbGetQuery(con, sprintf("SELECT DATE '%s' - DATE '1970-01-01' AS t", e))$t)
    }, 0)
    # Days whose weeks, on every grid, start within the range; the last
    # weeks end after it.
    check_days(con, c(limits[1] + 6:13, -719528:-719520), engine)
    check_days(con, limits[2] - 13:0, engine, ends = FALSE)
    nulls <- DBI::dbGetQuery(con, paste(
      "SELECT as_isoweek(NULL) a, as_epiweek(NULL) b, as_yearweek(NULL, 3) c,",
      "as_yearweek(DATE '2021-01-01', NULL) d, week_label(NULL) e, week_year(NULL) f,",
      "week_number(NULL) g, week_end(NULL) h"))
    expect_true(all(is.na(unlist(nulls))))
    # A week that starts before the engine's first date can't be held.
    expect_true(query_fails(con, sprintf("SELECT as_epiweek(%s) AS w", sql_day(limits[1]))))
  })

  test_that(paste(engine, "functions are created twice harmlessly, dropped, and schema-quoted"), {
    con <- engines[[engine]]()
    on.exit(disconnect(con))
    expect_identical(create_week_functions(con), week_function_names_expected)
    create_week_functions(con)
    expect_identical(DBI::dbGetQuery(con, "SELECT week_label(as_isoweek(DATE '2021-01-01')) l")$l,
                     "2020-W53")
    drop_week_functions(con)
    drop_week_functions(con)
    expect_true(query_fails(con, "SELECT as_isoweek(DATE '2021-01-01')"))
    # A schema whose name needs quoting.
    DBI::dbExecute(con, 'CREATE SCHEMA IF NOT EXISTS "kivund Weeks"')
    created <- create_week_functions(con, schema = "kivund Weeks")
    expect_identical(created[1], '"kivund Weeks".as_isoweek')
    got <- DBI::dbGetQuery(con, 'SELECT "kivund Weeks".week_label("kivund Weeks".as_epiweek(DATE \'2021-01-03\')) l')
    expect_identical(got$l, "2021-W01")
    drop_week_functions(con, schema = "kivund Weeks")
    expect_error(create_week_functions(con, schema = c("a", "b")), "one schema")
  })

  test_that(paste(engine, "runs dbplyr pipelines with the functions, and week_sql() without them"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- engines[[engine]]()
    on.exit(disconnect(con))
    create_week_functions(con)
    cases <- linelist()
    DBI::dbWriteTable(con, "kivund_cases", cases[!is.na(cases$onset), ], overwrite = TRUE)
    # (RPostgreSQL warns that dbplyr talks to it through an older interface.)
    cases_db <- suppressWarnings(dplyr::tbl(con, "kivund_cases"))
    counts <- cases_db %>%
      dplyr::mutate(week = as_epiweek(onset)) %>%
      dplyr::count(week) %>%
      dplyr::mutate(label = week_label(week)) %>%
      dplyr::filter(week >= as_epiweek(!!as.Date("2020-12-27"))) %>%
      dplyr::arrange(week) %>%
      dplyr::collect()
    expected <- dplyr::count(dplyr::mutate(cases[!is.na(cases$onset), ], week = as_epiweek(onset)),
                             week)
    expected <- expected[expected$week >= as_epiweek(as.Date("2020-12-27")), ]
    expect_identical(as_epiweek(as_days(counts$week)), expected$week)
    expect_identical(counts$label, format(expected$week))
    expect_identical(as.integer(counts$n), expected$n)

    # Joins on week columns.
    weeks_db <- dplyr::transmute(cases_db, week = as_epiweek(onset), region) %>% dplyr::distinct()
    joined <- dplyr::inner_join(dplyr::count(cases_db %>% dplyr::mutate(week = as_epiweek(onset)), week),
                                weeks_db, by = "week") %>% dplyr::collect()
    expect_true(nrow(joined) > 0)

    # The same week starts spliced in as SQL, with no functions in the database.
    drop_week_functions(con)
    for (kind in c("iso", "epi", "year")) {
      spliced <- cases_db %>%
        dplyr::mutate(week = !!week_sql("onset", kind, firstday = "wed", con = con)) %>%
        dplyr::arrange(id) %>%
        dplyr::collect()
      make <- switch(kind, iso = as_isoweek, epi = as_epiweek, year = function(x) as_yearweek(x, 3))
      expect_identical(as.double(spliced$week), as.double(week_start(make(spliced$onset))),
                       info = paste(engine, kind))
    }
  })
}

test_that("other connections and bad arguments are refused clearly", {
  skip_if_not_installed("DBI")
  expect_error(create_week_functions(structure(list(), class = "SQLiteConnection")),
               "supports PostgreSQL (RPostgreSQL, RPostgres) and DuckDB connections", fixed = TRUE)
  expect_error(drop_week_functions(NULL), "splice week_sql()", fixed = TRUE)
  con <- DBI::ANSI()
  expect_error(week_sql(c("a", "b"), con = con), "one date column")
  expect_error(week_sql("onset"), "`con` must be a DBI connection")
  expect_error(week_sql("onset", "year", firstday = 9, con = con), "`firstday` must be")
  # The column is an identifier, quoted: text in it can't become SQL.
  sql <- week_sql('onset"); DROP TABLE cases; --', con = con)
  expect_match(sql, '"onset""); DROP TABLE cases; --"', fixed = TRUE)
  skip_if_not_installed("dbplyr")
  expect_s3_class(sql, "sql")
})
