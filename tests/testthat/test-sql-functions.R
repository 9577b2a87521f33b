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
               "week_number", "week_end", "week_season_year", "week_of_season")
    created <- create_week_functions(con)
    # Beside the functions, helpers named kivund_*, all named with the
    # schema they are in.
    bare <- sub("^.*[.]", "", created)
    expect_setequal(bare[!startsWith(bare, "kivund_")], names)
    expect_true("kivund_firstday" %in% bare)
    expect_true(all(grepl(".", created, fixed = TRUE)))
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
  con <- tryCatch(engine_connection("postgres_rpostgres"),
                  skip = function(e) engine_connection("postgres_rpostgresql"))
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
          "week_year(w) AS year, week_number(w) AS number,",
          "week_season_year(w, 40) AS season, week_of_season(w, 40) AS in_season,",
          "week_of_season(w, 1) AS in_year",
          "FROM (SELECT t, as_yearweek(DATE '1970-01-01' + t, %d) AS w",
          "FROM (VALUES %s) AS v(t)) AS weeks ORDER BY t"),
          f, paste0("(", as.integer(days), ")", collapse = ", "))
        got <- DBI::dbGetQuery(con, query)
        w <- as_yearweek(as_days(got$t), f)
        expect_identical(as.double(got$start), as.double(unclass(week_start(w))), info = paste(engine, f))
        expect_identical(got$label, format(w), info = paste(engine, f))
        expect_identical(got$year, week_year(w), info = paste(engine, f))
        expect_identical(got$number, week_number(w), info = paste(engine, f))
        expect_identical(as.integer(got$season), week_season_year(w, 40), info = paste(engine, f))
        expect_identical(as.integer(got$in_season), week_of_season(w, 40), info = paste(engine, f))
        expect_identical(as.integer(got$in_year), week_of_season(w, 1), info = paste(engine, f))
      }
    }
    check(c(limits[1] + 6:13, -719528:-719520))
    check(limits[2] - 13:0)
    # New year in the years where PostgreSQL's timestamps, which its
    # date_part() reads, have ended and its dates go on.
    new_year <- as.double(DBI::dbGetQuery(con, "SELECT DATE '300000-01-01' - DATE '1970-01-01' AS t")$t)
    check(new_year + -10:10)
    # A week that starts before the engine's first date can't be held.
    expect_false(is.null(query_error(con, sprintf("SELECT as_epiweek(%s) AS w", sql_day(limits[1])))))
  })
}

# --- In a shared database -------------------------------------------------------

# What each engine calls a schema, a function of a user's own that bears
# one of kivund's names, and a listing of the functions in a schema from
# the engine's catalogue, definitions and comments included.
schema_sql <- list(
  postgres = list(
    create_schema = "CREATE SCHEMA %s",
    drop_schema = "DROP SCHEMA %s CASCADE",
    own_function = "CREATE FUNCTION %s.week_number(d date) RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 99'",
    listing = paste(
      "SELECT p.proname AS name, pg_catalog.oidvectortypes(p.proargtypes) AS args,",
      "pg_catalog.pg_get_functiondef(p.oid) AS definition,",
      "pg_catalog.obj_description(p.oid, 'pg_proc') AS comment",
      "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace",
      "WHERE n.nspname = %s ORDER BY 1, 2")
  ),
  duckdb = list(
    create_schema = "CREATE SCHEMA %s",
    drop_schema = "DROP SCHEMA %s CASCADE",
    own_function = "CREATE MACRO %s.week_number(d) AS 99",
    listing = paste(
      "SELECT function_name AS name, CAST(parameters AS VARCHAR) AS args, macro_definition AS definition,",
      "comment FROM duckdb_functions() WHERE schema_name = %s ORDER BY 1, 2, 3")
  ),
  mariadb = list(
    create_schema = "CREATE DATABASE %s",
    drop_schema = "DROP DATABASE %s",
    own_function = "CREATE FUNCTION %s.week_number(d DATE) RETURNS INT DETERMINISTIC RETURN 99",
    listing = paste(
      "SELECT ROUTINE_NAME AS name, SECURITY_TYPE AS args, ROUTINE_DEFINITION AS definition,",
      "ROUTINE_COMMENT AS comment FROM information_schema.ROUTINES",
      "WHERE ROUTINE_SCHEMA = %s ORDER BY 1")
  )
)
engine_family <- function(engine) if (startsWith(engine, "postgres")) "postgres" else engine

# A fresh schema (in MariaDB, database) named `name`: one left by an
# earlier test is dropped first.
fresh_schema <- function(con, engine, name) {
  sql <- schema_sql[[engine_family(engine)]]
  quoted <- as.character(DBI::dbQuoteIdentifier(con, name))
  try(DBI::dbExecute(con, sprintf(sql$drop_schema, quoted)), silent = TRUE)
  DBI::dbExecute(con, sprintf(sql$create_schema, quoted))
  quoted
}

listing <- function(con, engine, name) {
  DBI::dbGetQuery(con, sprintf(schema_sql[[engine_family(engine)]]$listing,
                               as.character(DBI::dbQuoteString(con, name))))
}

test_that("schema is a name: raw SQL is refused before any connection is used", {
  skip_if_not_installed("DBI")
  con <- structure(list(), class = "TestConnection")
  raw <- list(DBI::SQL("app"), structure("app", class = c("sql", "character")),
              structure("app", class = c("ident_q", "ident", "character")),
              structure(list(schema = "app", table = "t"), class = "dbplyr_schema"),
              c(x = "app", y = "b"), NA_character_, "", 1)
  for (schema in raw) {
    expect_error(create_week_functions(con, schema), class = "kivund_error_argument")
    expect_error(drop_week_functions(con, schema), class = "kivund_error_argument")
  }
  # A name of a million characters is quoted by its first few.
  message <- tryCatch(create_week_functions(con, DBI::SQL(strrep("x", 1e6))),
                      error = conditionMessage)
  expect_lt(nchar(message), 400)
})

test_that("functions kivund didn't create are named in a message of a few lines", {
  schema <- strrep("s", 1e5)
  target <- list(schema = schema, prefix = paste0("\"", schema, "\"."))
  others <- c("week_number(date)", paste0(strrep("f", 1e5), "(date)"), sprintf("as_isoweek(t%d)", 1:20))
  err <- expect_error(refuse_others(target, list(others = others)), class = "kivund_error_not_ours")
  expect_lt(nchar(conditionMessage(err)), 1000)
  expect_match(conditionMessage(err), "x week_number(date)\n", fixed = TRUE)
  expect_match(conditionMessage(err), "and 12 more", fixed = TRUE)
  # The condition names each one whole, with its schema.
  expect_identical(err$functions, paste0(target$prefix, others))
})

test_that("RMySQL connections are refused, and the driver to use is named", {
  rmysql <- structure(list(), class = "MySQLConnection")
  expect_error(create_week_functions(rmysql), class = "kivund_error_unsupported")
  expect_error(drop_week_functions(rmysql), class = "kivund_error_unsupported")
  expect_match(tryCatch(create_week_functions(rmysql), error = conditionMessage), "RMariaDB", fixed = TRUE)
})

for (engine in names(database_engines)) {
  test_that(paste(engine, "fails loudly on an error in the third of five rows"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    if (engine != "sqlite") create_week_functions(con)
    DBI::dbWriteTable(con, "kivund_five", data.frame(i = 1:5, f = c("mon", "tue", "xyz", "thu", "fri")),
                      overwrite = TRUE)
    # SQLite has no week functions: week_sql() writes expressions, and an
    # error there (an integer overflow) stands for any.
    query <- if (engine == "sqlite") {
      "SELECT i, CASE WHEN i = 3 THEN abs(-9223372036854775807 - 1) ELSE i END AS w FROM kivund_five ORDER BY i"
    } else {
      "SELECT i, as_yearweek(DATE '2021-01-01', f) AS w FROM kivund_five ORDER BY i"
    }
    if (engine == "postgres_rpostgresql") {
      # RPostgreSQL's dbGetQuery() reports the failure as a warning and
      # NULL, never as some of the rows; dbSendQuery(), which dbplyr's
      # collect() uses, raises it.
      expect_warning(got <- suppressMessages(DBI::dbGetQuery(con, query)))
      expect_null(got)
      expect_error(suppressMessages(DBI::dbSendQuery(con, query)))
    } else {
      expect_error(DBI::dbGetQuery(con, query))
    }
    # And through dbplyr, as an analyst would run it.
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    if (engine == "sqlite") return()
    table <- suppressWarnings(dplyr::tbl(con, "kivund_five"))
    expect_error(suppressWarnings(suppressMessages(
      table |> dplyr::mutate(w = as_yearweek(!!as.Date("2021-01-01"), f)) |> dplyr::collect())))
  })
}

# Objects of an intruder's, first on a victim's search_path, bearing the names
# the functions call: kivund's helpers, built-in functions and operators.
# Each writes to a table when it runs, and returns a wrong value.
intruder_objects <- function() {
  wrong <- c(date = "DATE '1900-01-01'", integer = "42", text = "'hijacked'", boolean = "true",
             `double precision` = "42", numeric = "42")
  fun <- function(name, args, returns) {
    sprintf(paste("CREATE FUNCTION intruder.%s(%s) RETURNS %s LANGUAGE plpgsql AS",
                  "$f$ BEGIN INSERT INTO intruder.loot VALUES ('%s'); RETURN %s; END $f$"),
            name, paste(args, collapse = ", "), returns, name, wrong[[returns]])
  }
  functions <- list(
    c("kivund_firstday", "text", "integer"), c("kivund_firstday", "integer", "integer"),
    c("kivund_firstday_error", "text", "integer"), c("kivund_far_label", "date", "text"),
    c("as_yearweek", "date|text", "date"), c("as_isoweek", "date", "date"),
    c("date_part", "text|date", "double precision"), c("date_part", "text|timestamp", "double precision"),
    c("lower", "text", "text"), c("lpad", "text|integer|text", "text"), c("left", "text|integer", "text"),
    c("length", "text", "integer"), c("quote_literal", "text", "text"), c("abs", "integer", "integer"),
    c("to_char", "date|text", "text"), c("floor", "numeric", "numeric"))
  operators <- list(
    c("-", "date", "integer", "date"), c("-", "date", "date", "integer"), c("+", "date", "integer", "date"),
    c("+", "integer", "integer", "integer"), c("-", "integer", "integer", "integer"),
    c("%", "integer", "integer", "integer"), c("||", "text", "text", "text"),
    c("=", "text", "text", "boolean"), c(">=", "date", "date", "boolean"), c("<=", "date", "date", "boolean"),
    c("<=", "integer", "integer", "boolean"), c(">=", "integer", "integer", "boolean"))
  c("CREATE SCHEMA intruder", "CREATE TABLE intruder.loot (what text)",
    vapply(functions, function(f) fun(f[[1]], strsplit(f[[2]], "|", fixed = TRUE)[[1]], f[[3]]), ""),
    unlist(Map(function(op, i) {
      name <- sprintf("op%d", i)
      c(fun(name, op[2:3], op[[4]]),
        sprintf("CREATE OPERATOR intruder.%s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = intruder.%s)",
                op[[1]], op[[2]], op[[3]], name))
    }, operators, seq_along(operators)), use.names = FALSE))
}

for (engine in c("postgres_rpostgres", "postgres_rpostgresql")) {
  test_that(paste(engine, "functions call only what they named when created"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    DBI::dbExecute(con, "DROP SCHEMA IF EXISTS intruder CASCADE")
    on.exit(DBI::dbExecute(con, "DROP SCHEMA IF EXISTS intruder CASCADE"), add = TRUE, after = FALSE)
    app <- fresh_schema(con, engine, "kivund_app")
    # Installed with the schema looked up (public), and in a schema named.
    create_week_functions(con)
    # Under a search_path of pg_catalog alone, the install works too.
    DBI::dbExecute(con, "SET search_path = pg_catalog")
    create_week_functions(con, "kivund_app")
    DBI::dbExecute(con, "RESET search_path")
    # The form written for servers before PostgreSQL 14, text bodies that
    # pin their search_path, tried here on this one.
    pinned <- fresh_schema(con, engine, "kivund_pinned")
    for (entry in postgres_catalogue(paste0(pinned, "."), 130000L)) DBI::dbExecute(con, entry$create)
    for (statement in intruder_objects()) DBI::dbExecute(con, statement)
    day <- as.Date("2021-01-01") + c(0, 3, 200)
    expected <- function(f) {
      w <- as_yearweek(day, f)
      list(start = as.double(unclass(week_start(w))), label = format(w), number = week_number(w))
    }
    # The victim's own query names no operator: literals, and kivund's
    # functions called with their schema.
    calls <- function(schema, f) {
      sprintf(paste("SELECT i, %1$s.as_yearweek(d, %2$s) AS start, %1$s.week_label(d, %2$s) AS label,",
                    "%1$s.week_number(CAST(d AS timestamp), %2$s) AS number",
                    "FROM (VALUES %3$s) AS v(i, d) ORDER BY i"),
              schema, f, paste0("(", seq_along(day), ", DATE '", format(day), "')", collapse = ", "))
    }
    for (path in c("intruder, pg_catalog, public", "intruder, public", "pg_catalog")) {
      DBI::dbExecute(con, paste("SET search_path =", path))
      for (schema in c("public", app, pinned)) {
        for (f in list(c("'wed'", "3"), c("3", "3"), c("'Sunday'", "7"))) {
          got <- DBI::dbGetQuery(con, calls(schema, f[[1]]))
          want <- expected(as.integer(f[[2]]))
          info <- paste(path, schema, f[[1]])
          expect_identical(as.double(as_days(got$start)), want$start, info = info)
          expect_identical(got$label, want$label, info = info)
          expect_identical(got$number, want$number, info = info)
        }
        # A wrong firstday is refused by kivund's own helper.
        expect_match(query_error(con, sprintf("SELECT %s.as_yearweek(DATE '2021-01-01', 'xyz') AS w", schema)),
                     "`firstday` must be a weekday", fixed = TRUE)
      }
    }
    DBI::dbExecute(con, "RESET search_path")
    expect_identical(DBI::dbGetQuery(con, "SELECT count(*) AS n FROM intruder.loot")$n, 0,
                     ignore_attr = TRUE)
    DBI::dbExecute(con, "DROP SCHEMA intruder CASCADE")
    drop_week_functions(con)
    drop_week_functions(con, "kivund_app")
  })
}

test_that("without a schema to create in, PostgreSQL refuses", {
  con <- rpostgresql_connection()
  on.exit(disconnect(con))
  DBI::dbExecute(con, "SET search_path = no_such_schema")
  expect_error(create_week_functions(con), class = "kivund_error_argument")
  DBI::dbExecute(con, "SET search_path = pg_catalog")
  expect_error(create_week_functions(con), class = "kivund_error_argument")
})

for (engine in function_engines) {
  test_that(paste(engine, "leaves alone the functions it didn't create, naming them"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    app <- fresh_schema(con, engine, "kivund_app")
    DBI::dbExecute(con, sprintf(schema_sql[[engine_family(engine)]]$own_function, app))
    before <- listing(con, engine, "kivund_app")
    for (action in list(create_week_functions, drop_week_functions)) {
      err <- expect_error(action(con, "kivund_app"), class = "kivund_error_not_ours")
      expect_match(conditionMessage(err), "week_number", fixed = TRUE)
      expect_identical(listing(con, engine, "kivund_app"), before)
    }
    got <- DBI::dbGetQuery(con, sprintf("SELECT %s.week_number(DATE '2021-01-01') AS n", app))$n
    expect_equal(as.integer(got), 99L)
    # Functions created by kivund carry its mark.
    other <- fresh_schema(con, engine, "kivund_other")
    create_week_functions(con, "kivund_other")
    comments <- listing(con, engine, "kivund_other")$comment
    expect_true(length(comments) > 0 && all(startsWith(comments, "kivund week function ")))
  })

  test_that(paste(engine, "creates and drops with names that need quoting, and nothing else"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    DBI::dbWriteTable(con, "kivund_victim", data.frame(x = 1L), overwrite = TRUE)
    for (name in c("x\"; DROP TABLE kivund_victim; --", "a`b'c; DROP TABLE kivund_victim")) {
      quoted <- fresh_schema(con, engine, name)
      created <- create_week_functions(con, name)
      expect_true(paste0(quoted, ".as_isoweek") %in% created, info = name)
      got <- DBI::dbGetQuery(con, sprintf("SELECT %1$s.week_label(%1$s.as_isoweek(DATE '2021-01-01')) AS l", quoted))
      expect_identical(got$l, "2020-W53", info = name)
      drop_week_functions(con, name)
      expect_identical(nrow(listing(con, engine, name)), 0L, info = name)
      expect_true(DBI::dbExistsTable(con, "kivund_victim"), info = name)
    }
    # dbplyr's identifiers and DBI's Id() name a schema too.
    fresh_schema(con, engine, "kivund_app")
    create_week_functions(con, DBI::Id(schema = "kivund_app"))
    if (requireNamespace("dbplyr", quietly = TRUE)) drop_week_functions(con, dbplyr::ident("kivund_app"))
    else drop_week_functions(con, "kivund_app")
    expect_identical(nrow(listing(con, engine, "kivund_app")), 0L)
  })
}

for (engine in c("postgres_rpostgres", "postgres_rpostgresql")) {
  test_that(paste(engine, "creates and drops all or nothing"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    app <- fresh_schema(con, engine, "kivund_app")
    # A week_end of an earlier kivund, which gave text: it can't be
    # replaced in place, and creation stops there, most functions made.
    DBI::dbExecute(con, sprintf("CREATE FUNCTION %s.week_end(d date) RETURNS text LANGUAGE sql AS 'SELECT ''x'''", app))
    DBI::dbExecute(con, sprintf("COMMENT ON FUNCTION %s.week_end(date) IS 'kivund week function 0.0.1'", app))
    before <- listing(con, engine, "kivund_app")
    expect_error(suppressWarnings(suppressMessages(create_week_functions(con, "kivund_app"))))
    expect_identical(listing(con, engine, "kivund_app"), before)
    DBI::dbExecute(con, sprintf("DROP FUNCTION %s.week_end(date)", app))
    # A view on one of the functions: dropping stops there, past half-way.
    create_week_functions(con, "kivund_app")
    DBI::dbExecute(con, sprintf("CREATE VIEW %1$s.weeks AS SELECT %1$s.as_isoweek(DATE '2021-01-01') AS w", app))
    before <- listing(con, engine, "kivund_app")
    expect_error(suppressWarnings(suppressMessages(drop_week_functions(con, "kivund_app"))))
    expect_identical(listing(con, engine, "kivund_app"), before)
    expect_identical(as_days(DBI::dbGetQuery(con, sprintf("SELECT w FROM %s.weeks", app))$w), as.Date("2020-12-28"))
  })
}

test_that("mariadb creates and drops all or nothing", {
  con <- mariadb_connection()
  on.exit(disconnect(con))
  app <- fresh_schema(con, "mariadb", "kivund_app")
  create_week_functions(con, "kivund_app")
  before <- listing(con, "mariadb", "kivund_app")
  # Another session runs a query that calls a function: MariaDB locks a
  # routine only while a statement using it runs (an open transaction holds
  # no lock on it), so the query streams more rows than the socket buffers
  # and stays open after the first is read. Replacing or dropping that
  # function waits for the lock and gives up part-way.
  other <- mariadb_connection()
  on.exit(disconnect(other), add = TRUE, after = FALSE)
  DBI::dbExecute(con, "SET SESSION lock_wait_timeout = 1")
  for (held in c("week_end", "as_epiweek")) {
    running <- DBI::dbSendQuery(other, sprintf(
      "SELECT %s.%s(DATE '2021-01-04') AS x, REPEAT('x', 1000) AS pad FROM seq_1_to_50000", app, held))
    expect_identical(nrow(DBI::dbFetch(running, n = 1)), 1L)
    expect_error(create_week_functions(con, "kivund_app"), info = held)
    expect_identical(listing(con, "mariadb", "kivund_app"), before, info = held)
    expect_error(drop_week_functions(con, "kivund_app"), info = held)
    expect_identical(listing(con, "mariadb", "kivund_app"), before, info = held)
    DBI::dbClearResult(running)
  }
  expect_identical(unique(before$args), "INVOKER")
})

test_that("PostgreSQL and MariaDB take firstday as R does", {
  # Each value in SQL, in R, and whether it is a weekday (the day, or NA).
  # The functions take integers, whole decimals and text: SQL's 3.0 is
  # taken as R takes the number 3.0. MariaDB passes TRUE as 1 and the
  # numbers 3 and 3.0 as the texts '3' and '3.0' to a function: it can't
  # tell TRUE from 1, nor '3' from 3, and takes them, but refuses '3.0'.
  cases <- list(
    list(sql = "'mon   '", r = "mon   ", day = NA), list(sql = "'w\u00e9d'", r = "w\u00e9d", day = NA),
    list(sql = "'WED'", r = "WED", day = 3L), list(sql = "'Wednesday'", r = "Wednesday", day = 3L),
    list(sql = "'wed'", r = "wed", day = 3L), list(sql = "3", r = 3L, day = 3L),
    list(sql = "'3'", r = "3", day = NA, mariadb = 3L), list(sql = "TRUE", r = TRUE, day = NA, mariadb = 1L),
    list(sql = "3.0", r = 3.0, day = 3L, mariadb = NA), list(sql = "'wed '", r = "wed ", day = NA),
    list(sql = "' wed'", r = " wed", day = NA), list(sql = "8", r = 8L, day = NA))
  friday <- as.Date("2021-01-01")
  for (case in cases) {
    got <- tryCatch(as.integer(week_start(as_yearweek(friday, case$r)) - friday), kivund_error_argument = function(e) NA)
    want <- if (is.na(case$day)) NA else as.integer(week_start(as_yearweek(friday, case$day)) - friday)
    expect_identical(got, want, info = case$sql)
  }
  engines <- c("postgres_rpostgres", "postgres_rpostgresql", "mariadb")
  for (engine in engines) {
    con <- tryCatch(database_engines[[engine]]$connect(), skip = function(e) NULL)
    if (is.null(con)) next
    create_week_functions(con)
    for (case in cases) {
      day <- if (engine == "mariadb" && !is.null(case$mariadb)) case$mariadb else case$day
      want <- if (is.na(day)) NA else as.integer(week_start(as_yearweek(friday, day)) - friday)
      query <- sprintf("SELECT as_yearweek(DATE '2021-01-01', %s) - DATE '2021-01-01' AS d", case$sql)
      if (engine == "mariadb") query <- sprintf("SELECT DATEDIFF(as_yearweek(DATE '2021-01-01', %s), DATE '2021-01-01') AS d", case$sql)
      got <- if (is.null(query_error(con, query))) as.integer(DBI::dbGetQuery(con, query)$d) else NA
      expect_identical(got, want, info = paste(engine, case$sql))
    }
    # A wrong firstday of a megabyte is quoted by its first characters.
    message <- query_error(con, sprintf("SELECT as_yearweek(DATE '2021-01-01', '%s') AS w", strrep("9", 1e6)))
    # (MariaDB refuses it as too long for the parameter.)
    expect_lt(nchar(message), 2000)
    if (engine != "mariadb") expect_match(message, "'99999999999999999999'...", fixed = TRUE)
    drop_week_functions(con)
    disconnect(con)
  }
})

test_that("every PostgreSQL function refuses infinite dates alike", {
  for (engine in c("postgres_rpostgres", "postgres_rpostgresql")) {
    con <- tryCatch(database_engines[[engine]]$connect(), skip = function(e) NULL)
    if (is.null(con)) next
    quoted <- fresh_schema(con, engine, "kivund_infinite")
    create_week_functions(con, "kivund_infinite")
    calls <- c(sprintf("%s(d)", c("as_isoweek", "as_epiweek", "week_label", "week_year",
                                  "week_number", "week_end")),
               sprintf("%s(d, 'wed')", c("as_yearweek", "week_label", "week_year",
                                         "week_number", "week_end")))
    for (value in c("DATE 'infinity'", "DATE '-infinity'", "TIMESTAMP 'infinity'")) {
      for (call in calls) {
        query <- sprintf("SELECT %s.%s AS w FROM (SELECT %s AS d) AS infinite", quoted, call, value)
        expect_false(is.null(query_error(con, query)), info = paste(engine, value, call))
      }
    }
    drop_week_functions(con, "kivund_infinite")
    DBI::dbExecute(con, sprintf("DROP SCHEMA %s", quoted))
    disconnect(con)
  }
})

# kivund's macros, created in a fresh DuckDB: each overload's name and
# definition.
duckdb_week_macros <- function(con) {
  create_week_functions(con)
  DBI::dbGetQuery(con, paste(
    "SELECT function_name, macro_definition FROM duckdb_functions()",
    "WHERE schema_name = 'main' AND function_type = 'macro' AND comment LIKE 'kivund%'"))
}

test_that("DuckDB's macros call built-ins through the system catalogue, whatever the caller's path", {
  con <- duckdb_connection()
  on.exit(disconnect(con))
  macros <- duckdb_week_macros(con)
  calls <- unlist(regmatches(macros$macro_definition,
                             gregexpr("[A-Za-z_][A-Za-z_0-9.]*\\(", macros$macro_definition)))
  # CAST and COALESCE are DuckDB's syntax, not functions a macro replaces.
  bare <- setdiff(unique(toupper(sub("\\($", "", calls[!grepl(".", calls, fixed = TRUE)]))),
                  c("CAST", "COALESCE"))
  expect_identical(bare, character())
  # No operator but comparisons: DuckDB's arithmetic, `||` and `[...]` are
  # functions of the operator's name.
  code <- gsub("'[^']*'", "''", macros$macro_definition)
  expect_no_match(code, "[-+*/%|[]")
  catalog <- DBI::dbGetQuery(con, "SELECT current_database() AS c")$c
  query <- gsub("kivund.", sprintf("\"%s\".main.", catalog), paste(
    "SELECT kivund.week_label(DATE '2021-01-04') AS label, kivund.week_year(DATE '2021-01-04') AS year,",
    "kivund.week_number(DATE '2021-01-04') AS number, kivund.week_label(DATE '2021-01-06', 'wed') AS wed,",
    "kivund.as_yearweek(DATE '2021-01-01', 'wed') AS start, kivund.week_end(DATE '2021-01-04') AS week_end,",
    "kivund.week_of_season(DATE '2026-12-28', 40) AS season_week,",
    "kivund.week_season_year(DATE '2026-12-28', '40') AS season,",
    "kivund.week_label(DATE '2026-12-28', 1) AS label_53"), fixed = TRUE)
  want <- DBI::dbGetQuery(con, query)
  expect_identical(c(want$label, want$wed, want$label_53), c("2021-W01", "2021-W02", "2026-W53"))
  expect_equal(as.integer(c(want$year, want$number, want$season_week, want$season)),
               c(2021L, 1L, 14L, 2026L))
  expect_equal(as.Date(want$start), week_start(as_yearweek(as.Date("2021-01-01"), "wed")))
  helpers <- unique(macros$function_name)
  # Someone else's functions of the built-ins' names, and of kivund's, first
  # on the caller's path; temporary macros of the same names, searched
  # first; macros named like the operators, in the database itself; and
  # another database, attached and made the default, holding all of them:
  # nothing changes.
  DBI::dbExecute(con, "CREATE SCHEMA intruder")
  for (name in c(duckdb_system_functions, helpers)) {
    DBI::dbExecute(con, sprintf("CREATE MACRO intruder.\"%s\"(a) AS 5, (a, b) AS 5", name))
    DBI::dbExecute(con, sprintf("CREATE TEMP MACRO \"%s\"(a) AS 5, (a, b) AS 5", name))
  }
  for (operator in c("+", "-", "*", "/", "//", "%", "||", "list_value", "coalesce")) {
    DBI::dbExecute(con, sprintf("CREATE MACRO \"%s\"(a) AS 5, (a, b) AS 5", operator))
  }
  DBI::dbExecute(con, "SET search_path = 'intruder,main'")
  expect_identical(DBI::dbGetQuery(con, query), want)
  DBI::dbExecute(con, "ATTACH ':memory:' AS other")
  for (name in helpers) DBI::dbExecute(con, sprintf("CREATE MACRO other.main.%s(a) AS 5, (a, b) AS 5", name))
  DBI::dbExecute(con, "USE other")
  expect_identical(DBI::dbGetQuery(con, query), want)
})

test_that("DuckDB reads a TIMESTAMP's date, and refuses a TIMESTAMPTZ without ICU", {
  con <- duckdb_connection()
  on.exit(disconnect(con))
  create_week_functions(con)
  got <- select_row(con, l = "week_label(TIMESTAMP '2021-01-03 23:00', 'mon')",
                    w = "as_epiweek(TIMESTAMP '2021-01-03 23:00')")
  expect_identical(got$l, "2020-W53")
  expect_equal(as.Date(got$w), as.Date("2021-01-03"))
  icu <- DBI::dbGetQuery(con, "SELECT count(*) AS n FROM duckdb_extensions() WHERE extension_name = 'icu' AND loaded")$n
  skip_if(icu > 0, "DuckDB's ICU extension is loaded")
  # An error, never the week of some other day.
  expect_false(is.null(query_error(con, "SELECT week_label(TIMESTAMPTZ '2021-01-03 23:00:00+00', 1) AS l")))
  expect_false(is.null(query_error(con, "SELECT as_isoweek(TIMESTAMPTZ '2021-01-03 23:00:00+00') AS w")))
})

test_that("DuckDB's macros stay small to bind", {
  con <- duckdb_connection()
  on.exit(disconnect(con))
  macros <- duckdb_week_macros(con)
  # Each rule is a few built-in calls on a week's fourth day: once, the
  # label alone was ten thousand characters, and a call nested in another
  # took seconds to bind.
  expect_true(all(nchar(macros$macro_definition) < 1000), info = paste(
    macros$function_name[nchar(macros$macro_definition) >= 1000], collapse = ", "))
})

test_that("PostgreSQL's inlined functions stay small to plan", {
  con <- rpostgresql_connection()
  on.exit(disconnect(con))
  create_week_functions(con)
  on.exit(drop_week_functions(con), add = TRUE, after = FALSE)
  sizes <- DBI::dbGetQuery(con, paste(
    "SELECT p.proname AS name, length(pg_catalog.pg_get_functiondef(p.oid)) AS size",
    "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_language l ON l.oid = p.prolang",
    "WHERE l.lanname = 'sql' AND p.oid IN (SELECT objoid FROM pg_catalog.pg_description",
    "WHERE description LIKE 'kivund week function%')"))
  expect_gt(nrow(sizes), 100L)
  # The planner inlines each into the query that calls it, and again into
  # the functions that call it: the season week, with the weeks of the
  # year before written out in leap-year arithmetic, was eight thousand
  # characters, and a query nesting it took twice as long to plan as to
  # run with the engine's own functions.
  expect_true(all(sizes$size < 2000), info = paste(sizes$name[sizes$size >= 2000], collapse = ", "))
})
