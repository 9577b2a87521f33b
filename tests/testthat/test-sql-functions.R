# The functions create_week_functions() puts in PostgreSQL (through both
# drivers), DuckDB and MariaDB: what they take (firstday as R takes it,
# timestamps, NULL) and refuse, their types, their life cycle, and the ends
# of the engines' date ranges.

engine_connection <- function(engine) {
  con <- database_engines[[engine]]$connect()
  create_week_functions(con)
  con
}

# One row of results from a SELECT of expressions.
# (`.con`, so that no column name matches it partially.)
select_row <- function(.con, ...) {
  DBI::dbGetQuery(.con, paste("SELECT", paste(sprintf("%s AS %s", c(...), names(c(...))),
                                               collapse = ", ")))
}

for (engine in function_engines) {
  test_that(paste(engine, "takes firstday as R does, and refuses what R refuses"), {
    con <- engine_connection(engine)
    on.exit(disconnect(con))
    DBI::dbWriteTable(con, "kivund_one", data.frame(one = 1L), overwrite = TRUE)
    # 2021-01-01 is a Friday: its Wednesday week starts on 2020-12-30.
    got <- select_row(con, a = "as_yearweek(DATE '2021-01-01', 3)",
                      b = "as_yearweek(DATE '2021-01-01', 'wed')",
                      c = "as_yearweek(DATE '2021-01-01', 'Wednesday')",
                      d = "as_yearweek(DATE '2021-01-01', 'WED')",
                      e = "as_yearweek(DATE '2021-01-01', 'sunday')")
    expect_identical(as_days(unlist(got[1:4])), rep(as.Date("2020-12-30"), 4), info = engine)
    expect_identical(as_days(got$e), as.Date("2020-12-27"), info = engine)
    for (bad in c("0", "8", "-1", "100", "'xyz'", "'we'", "'3'"[!engine %in% c("duckdb", "mariadb")])) {
      message <- query_error(con, sprintf("SELECT as_yearweek(DATE '2021-01-01', %s) AS w", bad))
      # RMariaDB loses the server's message when an error comes as rows are
      # sent; raised in WHERE, before any row, it arrives.
      if (engine == "mariadb") {
        expect_false(is.null(message), info = paste(engine, bad))
        message <- query_error(con, sprintf(
          "SELECT 1 AS w FROM kivund_one WHERE as_yearweek(DATE '2021-01-01', %s) IS NOT NULL", bad))
      }
      expect_match(message, "`firstday` must be a weekday", fixed = TRUE,
                   info = paste(engine, bad))
    }
    # A firstday column is checked row by row. (RMariaDB loses this
    # message too: the error comes as the rows are read.)
    DBI::dbWriteTable(con, "kivund_firstdays", data.frame(f = c(1L, 9L)), overwrite = TRUE)
    message <- query_error(con, "SELECT as_yearweek(DATE '2021-01-01', f) AS w FROM kivund_firstdays")
    if (engine == "mariadb") {
      expect_false(is.null(message))
    } else {
      expect_match(message, "`firstday` must be a weekday", fixed = TRUE, info = engine)
    }
    nulls <- select_row(con, a = "as_isoweek(NULL)", b = "as_epiweek(NULL)",
                        c = "as_yearweek(NULL, 3)", d = "as_yearweek(DATE '2021-01-01', NULL)",
                        e = "week_label(NULL)", f = "week_year(NULL)", g = "week_number(NULL)",
                        h = "week_end(NULL)")
    expect_true(all(is.na(unlist(nulls))), info = engine)
  })

  test_that(paste(engine, "gives integer years and numbers, and the week of a timestamp's date"), {
    con <- engine_connection(engine)
    on.exit(disconnect(con))
    got <- select_row(con, year = "week_year(as_isoweek(DATE '2021-01-01'))",
                      number = "week_number(as_isoweek(DATE '2021-01-01'))")
    expect_identical(got$year, 2020L, info = engine)
    expect_identical(got$number, 53L, info = engine)
    timestamp <- "TIMESTAMP '2021-01-03 23:30:00'"
    got <- select_row(con, iso = sprintf("as_isoweek(%s)", timestamp),
                      epi = sprintf("as_epiweek(%s)", timestamp),
                      wed = sprintf("as_yearweek(%s, 'wed')", timestamp))
    expect_identical(as_days(unlist(got)), as.Date(c("2020-12-28", "2021-01-03", "2020-12-30")),
                     info = engine)
  })

  test_that(paste(engine, "functions are created twice harmlessly, dropped, and schema-quoted"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    names <- c("as_isoweek", "as_epiweek", "as_yearweek", "week_label", "week_year",
               "week_number", "week_end")
    created <- create_week_functions(con)
    # Beside the functions, helpers named kivund_*.
    expect_setequal(created[!startsWith(created, "kivund_")], names)
    expect_true("kivund_firstday" %in% created)
    create_week_functions(con)
    expect_identical(select_row(con, l = "week_label(as_isoweek(DATE '2021-01-01'))")$l, "2020-W53")
    expect_setequal(drop_week_functions(con), created)
    drop_week_functions(con)
    expect_false(is.null(query_error(con, "SELECT as_isoweek(DATE '2021-01-01') AS w")))
    # A schema whose name needs quoting; in MariaDB, a database.
    schema <- "kivund Weeks"
    quoted <- as.character(DBI::dbQuoteIdentifier(con, schema))
    DBI::dbExecute(con, paste(if (engine == "mariadb") "CREATE DATABASE IF NOT EXISTS" else
      "CREATE SCHEMA IF NOT EXISTS", quoted))
    created <- create_week_functions(con, schema = schema)
    expect_true(paste0(quoted, ".as_isoweek") %in% created)
    got <- select_row(con, l = sprintf("%1$s.week_label(%1$s.as_epiweek(DATE '2021-01-03'))", quoted))
    expect_identical(got$l, "2021-W01")
    drop_week_functions(con, schema = schema)
    expect_false(is.null(query_error(con, sprintf("SELECT %s.as_isoweek(DATE '2021-01-01') AS w", quoted))))
    expect_error(create_week_functions(con, schema = c("a", "b")), class = "kivund_error_argument")
  })

  test_that(paste(engine, "runs dbplyr pipelines with the functions"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- engine_connection(engine)
    on.exit(disconnect(con))
    cases <- linelist()
    cases <- cases[!is.na(cases$onset), ]
    DBI::dbWriteTable(con, "kivund_cases", cases, overwrite = TRUE)
    # (RPostgreSQL warns that dbplyr talks to it through an older interface.)
    cases_db <- suppressWarnings(dplyr::tbl(con, "kivund_cases"))
    counts <- cases_db |>
      dplyr::mutate(week = as_epiweek(onset)) |>
      dplyr::count(week) |>
      dplyr::mutate(label = week_label(week)) |>
      dplyr::filter(week >= as_epiweek(!!as.Date("2020-12-27"))) |>
      dplyr::arrange(week) |>
      dplyr::collect()
    weeks <- as_epiweek(cases$onset)
    expected <- table(weeks[weeks >= as_epiweek(as.Date("2020-12-27"))])
    expect_identical(counts$label, names(expected))
    expect_identical(as_epiweek(as_days(counts$week)), as_epiweek(names(expected)))
    expect_identical(as.integer(counts$n), as.vector(expected))
    # A join on weeks computed on both sides.
    by_region <- cases_db |> dplyr::transmute(week = as_epiweek(onset), region) |> dplyr::distinct()
    joined <- cases_db |>
      dplyr::mutate(week = as_epiweek(onset)) |>
      dplyr::count(week) |>
      dplyr::inner_join(by_region, by = "week") |>
      dplyr::arrange(week, region) |>
      dplyr::collect()
    expected <- unique(data.frame(week = weeks, region = cases$region))
    expected <- expected[order(expected$week, expected$region), ]
    expect_identical(as_epiweek(as_days(joined$week)), expected$week)
    expect_identical(joined$region, expected$region)
  })
}

test_that("PostgreSQL reads timestamptz in the session's time zone, and inlines the functions", {
  con <- engine_connection("postgres_rpostgres")
  on.exit(disconnect(con))
  # Noon in UTC on Sunday 2021-01-03 is 1 a.m. on Monday in Auckland.
  instant <- "TIMESTAMPTZ '2021-01-03 12:00:00+00'"
  DBI::dbExecute(con, "SET TIME ZONE 'UTC'")
  utc <- select_row(con, w = sprintf("as_isoweek(%s)", instant), l = sprintf("week_label(%s, 1)", instant))
  DBI::dbExecute(con, "SET TIME ZONE 'Pacific/Auckland'")
  auckland <- select_row(con, w = sprintf("as_isoweek(%s)", instant), l = sprintf("week_label(%s, 'mon')", instant))
  expect_identical(as_days(c(utc$w, auckland$w)), as.Date(c("2020-12-28", "2021-01-04")))
  expect_identical(c(utc$l, auckland$l), c("2020-W53", "2021-W01"))
  # The planner inlines the functions: the plan shows their arithmetic, not
  # calls to them (only to the helpers of the rare branches: a wrong
  # firstday, the weeks outside the years 1 to 9999).
  DBI::dbExecute(con, "CREATE TEMPORARY TABLE kivund_plan (d date, t timestamptz)")
  for (expression in c("as_yearweek(d, 'wed')", "week_label(as_epiweek(d))", "week_label(d, 3)",
                       "week_number(t, 'sun')")) {
    plan <- paste(DBI::dbGetQuery(con, paste("EXPLAIN VERBOSE SELECT", expression,
                                              "FROM kivund_plan"))[[1]], collapse = "\n")
    expect_no_match(plan, "(as_[a-z]+week|week_[a-z]+)\\(", info = expression)
  }
})

test_that("week_label() of a date that is not a week start labels the week it starts", {
  con <- engine_connection("duckdb")
  on.exit(disconnect(con))
  # 2021-01-01 is a Friday: alone, the first day of a Friday year-week; with
  # a grid, a day of the week that holds it there.
  got <- select_row(con, alone = "week_label(DATE '2021-01-01')",
                    iso = "week_label(DATE '2021-01-01', 1)", epi = "week_label(DATE '2021-01-01', 'sun')")
  expect_identical(unlist(got, use.names = FALSE),
                   c(format(as_yearweek(as.Date("2021-01-01"), "fri")),
                     format(as_isoweek(as.Date("2021-01-01"))), format(as_epiweek(as.Date("2021-01-01")))))
})

for (engine in c("postgres_rpostgres", "postgres_rpostgresql", "duckdb")) {
  test_that(paste(engine, "gives kivund's weeks at the ends of its date range"), {
    con <- engine_connection(engine)
    on.exit(disconnect(con))
    # The engine's first and last dates, found by asking it.
    ends <- if (startsWith(engine, "postgres")) c("4714-11-24 BC", "5874897-12-31") else
      c("5877642-06-25 (BC)", "5881580-07-10")
    limits <- vapply(ends, function(e) {
      as.double(DBI::dbGetQuery(con, sprintf("SELECT DATE '%s' - DATE '1970-01-01' AS t", e))$t)
    }, 0)
    # Days whose weeks, on every grid, start within the range, around year
    # 0; and the last days, whose weeks end after the range.
    check <- function(days, ends = TRUE) {
      for (f in 1:7) {
        query <- sprintf(paste(
          "SELECT t, w - DATE '1970-01-01' AS start, week_label(w) AS label,",
          "week_year(w) AS year, week_number(w) AS number",
          "FROM (SELECT t, as_yearweek(DATE '1970-01-01' + t, %d) AS w",
          "FROM (VALUES %s) AS v(t)) AS weeks ORDER BY t"),
          f, paste0("(", as.integer(days), ")", collapse = ", "))
        got <- DBI::dbGetQuery(con, query)
        w <- as_yearweek(as_days(got$t), f)
        expect_identical(as.double(got$start), as.double(unclass(week_start(w))), info = paste(engine, f))
        expect_identical(got$label, format(w), info = paste(engine, f))
        expect_identical(got$year, week_year(w), info = paste(engine, f))
        expect_identical(got$number, week_number(w), info = paste(engine, f))
      }
    }
    check(c(limits[1] + 6:13, -719528:-719520))
    check(limits[2] - 13:0)
    # A week that starts before the engine's first date can't be held.
    expect_false(is.null(query_error(con, sprintf("SELECT as_epiweek(%s) AS w", sql_day(limits[1])))))
  })
}
