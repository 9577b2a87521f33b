#' Week functions inside PostgreSQL, DuckDB, MariaDB and MySQL
#'
#' `create_week_functions()` puts kivund's weeks inside the database, so that
#' weekly counts are computed where the data are and agree with R to the
#' day. In SQL a week is its **start date**, a type every engine groups,
#' joins and sorts. `drop_week_functions()` removes the functions; running
#' `create_week_functions()` again replaces them.
#'
#' @section The functions:
#' * `as_isoweek(d)`, `as_epiweek(d)` and `as_yearweek(d, firstday)` take a
#'   date and give the first day of the week that holds it: the week of
#'   [as_isoweek()], [as_epiweek()] and [as_yearweek()] in R.
#' * `week_label(d)`, `week_year(d)`, `week_number(d)` and `week_end(d)` take
#'   a week start, as the functions above return, and give its `"YYYY-Www"`
#'   label (as `format()` in R), its week-year and week number (integers) and
#'   its last day. A date that is not a week start is read as the first day
#'   of a week of its own: 2021-01-01, a Friday, is then the first day of
#'   the Friday year-week 2021-W01, not of the ISO week 2020-W53 that holds
#'   it. To take a date's week on a given grid, convert it first,
#'   `week_label(as_isoweek(d))`, or, in PostgreSQL and DuckDB, give the grid
#'   as a second argument: `week_label(d, firstday)` and likewise
#'   `week_year(d, firstday)`, `week_number(d, firstday)` and
#'   `week_end(d, firstday)` are the label, year, number and last day of the
#'   week that holds `d` on the grid of `firstday` (1 for ISO weeks, 7 for
#'   epidemiological ones).
#' * `firstday` is 1 (Monday) to 7 (Sunday) or a weekday name in full or in
#'   three letters, in any case (`'wed'`, `'Wednesday'`), as in R. Anything
#'   else is an error of the engine's own, naming `firstday`.
#' * `NULL` in gives `NULL` out, for the date and for `firstday`.
#'
#' @section Engines:
#' * **PostgreSQL** (RPostgres or RPostgreSQL): SQL functions, overloaded for
#'   `date`, `timestamp` and `timestamptz`, and for a `firstday` given as an
#'   integer or as text. A `timestamp` gives the week of its date; a
#'   `timestamptz` the week of its date in the session's time zone (the
#'   `TimeZone` setting), which makes those overloads `STABLE` rather than
#'   `IMMUTABLE`. The functions are plain SQL expressions that the planner
#'   inlines into the query; a wrong `firstday` reaches
#'   `kivund_firstday_error()`, a PL/pgSQL function that raises SQLSTATE
#'   22023 (invalid parameter value). They run with the caller's rights.
#' * **DuckDB**: macros, which take dates, `TIMESTAMP`s (the week of their
#'   date) and `TIMESTAMPTZ`s (their date in the session's `TimeZone`); a
#'   wrong `firstday` calls DuckDB's `error()`.
#' * **MariaDB and MySQL** (RMariaDB): stored functions (`DETERMINISTIC`, `NO
#'   SQL`) on `DATE` parameters, to which `DATETIME` and `TIMESTAMP` values
#'   convert as their date (in the session's `time_zone` for `TIMESTAMP`).
#'   Stored functions have one signature each, so `week_label()` and its
#'   siblings take a week start only: write `week_label(as_isoweek(d))`. A
#'   wrong `firstday` is SQLSTATE 22023 (RMariaDB may report it without its
#'   text when it arises as rows are sent). Stored functions are interpreted,
#'   a few microseconds a call: to count millions of rows, [week_sql()]'s
#'   expressions run at the speed of MariaDB's own date functions. The
#'   server needs the right to create
#'   routines, and, with binary logging on, `log_bin_trust_function_creators`
#'   or the `SUPER` privilege.
#'
#' Helpers named `kivund_*` are created beside the functions:
#' `kivund_firstday()`, which reads `firstday`, in every engine, and in
#' PostgreSQL `kivund_firstday_error()` and `kivund_far_year()`,
#' `kivund_far_number()` and `kivund_far_label()`, PL/pgSQL functions for
#' the weeks outside the years 1 to 9999 (or, for years and numbers, past
#' 294276 AD), which the planner leaves as calls in a branch it rarely
#' takes.
#'
#' With the functions in place, dbplyr passes calls to them through
#' unchanged: `mutate(week = as_isoweek(onset))`, `count(week)`,
#' `mutate(label = week_label(week))`. `collect()` brings the week starts
#' back as Dates, and `as_isoweek()` (or `as_epiweek()`, `as_yearweek()` with
#' the same `firstday`) of them gives the week vector exactly. Where
#' functions can't be created, [week_sql()] writes the same weeks as
#' expressions.
#'
#' All three engines are run in kivund's tests against R, on every day of
#' 1900 to 2100 for every kind of week, PostgreSQL and DuckDB also at the
#' ends of their date ranges.
#'
#' @param con A DBI connection to PostgreSQL (RPostgres or RPostgreSQL),
#'   DuckDB, or MariaDB or MySQL (RMariaDB).
#' @param schema A schema (in MariaDB and MySQL, a database) to create the
#'   functions in, quoted by the connection; `NULL` for the connection's
#'   default.
#' @return The names of the functions created or dropped, helpers included,
#'   invisibly.
#' @examplesIf requireNamespace("RPostgres", quietly = TRUE) && nzchar(Sys.getenv("KIVUND_PG_HOST"))
#' con <- DBI::dbConnect(RPostgres::Postgres(), host = Sys.getenv("KIVUND_PG_HOST"),
#'                       port = Sys.getenv("KIVUND_PG_PORT"), user = Sys.getenv("KIVUND_PG_USER"),
#'                       password = Sys.getenv("KIVUND_PG_PASSWORD"),
#'                       dbname = Sys.getenv("KIVUND_PG_DBNAME"))
#' create_week_functions(con)
#' DBI::dbGetQuery(con, "SELECT week_label(as_epiweek(DATE '2021-01-03')) AS week")
#' DBI::dbGetQuery(con, "SELECT week_label(TIMESTAMP '2021-01-01 10:00', 'mon') AS week")
#' drop_week_functions(con)
#' DBI::dbDisconnect(con)
#' @examplesIf requireNamespace("duckdb", quietly = TRUE)
#' con <- DBI::dbConnect(duckdb::duckdb())
#' create_week_functions(con)
#' DBI::dbGetQuery(con, "SELECT week_label(as_yearweek(DATE '2021-01-01', 'wed')) AS week")
#' DBI::dbDisconnect(con, shutdown = TRUE)
#' @export
create_week_functions <- function(con, schema = NULL) {
  catalogue <- week_function_catalogue(con, schema)
  for (entry in catalogue) {
    for (statement in entry$create) DBI::dbExecute(con, statement)
  }
  invisible(unique(vapply(catalogue, function(e) e$name, "")))
}

#' @rdname create_week_functions
#' @export
drop_week_functions <- function(con, schema = NULL) {
  catalogue <- week_function_catalogue(con, schema)
  # Dependents first.
  for (entry in rev(catalogue)) DBI::dbExecute(con, entry$drop)
  invisible(unique(vapply(catalogue, function(e) e$name, "")))
}

# The statements that create and drop each function, in the order they
# depend on one another.
week_function_catalogue <- function(con, schema) {
  engine <- function_engine(con)
  prefix <- schema_prefix(con, schema)
  switch(engine,
         postgres = postgres_catalogue(prefix),
         duckdb = duckdb_catalogue(prefix),
         mysql = mysql_catalogue(prefix))
}

function_engine <- function(con) {
  dialect <- tryCatch(sql_dialect(con), kivund_error = function(e) "none")
  if (dialect %in% c("postgres", "duckdb", "mysql") && !inherits(con, "TestConnection")) {
    return(dialect)
  }
  abort_kivund(
    bullets(sprintf("Can't create week functions in %s.", describe_class(con)),
            i = paste("create_week_functions() serves PostgreSQL (RPostgres, RPostgreSQL),",
                      "DuckDB, MariaDB and MySQL (RMariaDB) connections."),
            i = "Elsewhere, splice week_sql() into the query."),
    "kivund_error_unsupported"
  )
}

schema_prefix <- function(con, schema) {
  if (is.null(schema)) return("")
  if (!is.character(schema) || length(schema) != 1L || is.na(schema) || !nzchar(schema)) {
    abort_argument(sprintf("`schema` must be the name of one schema, or NULL, not %s.",
                           describe_value(schema)), "schema")
  }
  paste0(as.character(DBI::dbQuoteIdentifier(con, schema)), ".")
}

# The SQL functions of the kinds whose weeks start on a fixed weekday, with
# that weekday as SQL text: c(as_isoweek = "1", as_epiweek = "7").
fixed_starts <- function() {
  vapply(fixed_types, function(type) as.character(fixed_firstday(type)), "")
}

# The names firstday takes as text, with their numbers.
firstday_names <- function() {
  stats::setNames(rep(1:7, 2), c(weekday_names, weekday_abbreviations))
}

firstday_message <- weekday_rule("firstday")

# CASE arms from lower-cased text to day numbers: WHEN 'monday' THEN 1 ...
firstday_arms <- function(keys = firstday_names()) {
  paste(sprintf("WHEN '%s' THEN %d", names(keys), keys), collapse = " ")
}

# --- PostgreSQL ----------------------------------------------------------------

postgres_catalogue <- function(prefix) {
  q <- function(name) paste0(prefix, name)
  # The weeks at the far ends of the range, computed in PL/pgSQL helpers
  # that the planner leaves as calls.
  far <- list(year = function(s) sprintf("%s(%s)", q("kivund_far_year"), s),
              number = function(s) sprintf("%s(%s)", q("kivund_far_number"), s),
              label = function(s) sprintf("%s(%s)", q("kivund_far_label"), s))
  ops <- sql_ops("postgres", safe = TRUE, far = far)
  long <- long_parts(ops)
  entries <- list()
  add <- function(name, args, returns, body, volatility = "IMMUTABLE", language = "sql") {
    signature <- paste(names(args), args, collapse = ", ")
    wrapped <- if (language == "sql") paste("SELECT", body) else body
    entries[[length(entries) + 1L]] <<- list(
      name = q(name),
      create = sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE %s %s PARALLEL SAFE AS $body$ %s $body$",
                       q(name), signature, returns, language, volatility, wrapped),
      drop = sprintf("DROP FUNCTION IF EXISTS %s(%s)", q(name), paste(args, collapse = ", "))
    )
  }

  # Immutable, so that the planner may inline the functions that call it;
  # it raises only on its input, and a constant wrong firstday is then
  # refused as the query is planned.
  add("kivund_firstday_error", c(firstday = "text"), "integer", language = "plpgsql", body = paste(
    "BEGIN IF firstday IS NULL THEN RETURN NULL; END IF;",
    sprintf("RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = '%s ' || firstday || '.';", firstday_message),
    "END;"))
  add("kivund_firstday", c(firstday = "integer"), "integer", sprintf(
    "CASE WHEN firstday BETWEEN 1 AND 7 THEN firstday ELSE %s(CAST(firstday AS text)) END",
    q("kivund_firstday_error")))
  add("kivund_firstday", c(firstday = "text"), "integer", sprintf(
    "CASE lower(firstday) %s ELSE %s(quote_literal(firstday)) END",
    firstday_arms(), q("kivund_firstday_error")))

  far_types <- c(year = "integer", number = "integer", label = "text")
  for (part in names(far_types)) {
    add(paste0("kivund_far_", part), c(s = "date"), far_types[[part]], language = "plpgsql",
        body = sprintf("BEGIN RETURN %s; END;", long[[part]]("s")))
  }

  # The date forms, then timestamps through them.
  starts <- fixed_starts()
  for (name in names(starts)) add(name, c(d = "date"), "date", ops$start("d", starts[[name]]))
  for (type in c("integer", "text")) {
    add("as_yearweek", c(d = "date", firstday = type), "date",
        ops$start("d", sprintf("%s(firstday)", q("kivund_firstday"))))
  }
  parts <- c(week_label = "text", week_year = "integer", week_number = "integer", week_end = "date")
  what <- c(week_label = "label", week_year = "year", week_number = "number", week_end = "end")
  returns <- function(name) if (name %in% names(parts)) parts[[name]] else "date"
  for (name in names(parts)) {
    add(name, c(d = "date"), parts[[name]], week_part_expression(ops, "d", what[[name]]))
  }
  # The week that holds a date on a grid: its start, then the part.
  for (name in names(parts)) {
    for (ftype in c("integer", "text")) {
      add(name, c(d = "date", firstday = ftype), parts[[name]],
          sprintf("%s(%s(d, firstday))", q(name), q("as_yearweek")))
    }
  }
  # Timestamps through their dates, each function to its date form: the
  # cast is cheap enough for the planner to inline the whole.
  for (type in c("timestamp", "timestamptz")) {
    volatility <- if (type == "timestamptz") "STABLE" else "IMMUTABLE"
    for (name in c(names(starts), names(parts))) {
      add(name, c(d = type), returns(name),
          sprintf("%s(CAST(d AS date))", q(name)), volatility)
    }
    for (name in c("as_yearweek", names(parts))) {
      for (ftype in c("integer", "text")) {
        add(name, c(d = type, firstday = ftype), returns(name),
            sprintf("%s(CAST(d AS date), firstday)", q(name)), volatility)
      }
    }
  }
  entries
}

# --- DuckDB --------------------------------------------------------------------

duckdb_catalogue <- function(prefix) {
  ops <- sql_ops("duckdb", safe = TRUE)
  q <- function(name) paste0(prefix, name)
  entry <- function(name, definitions) {
    list(name = q(name),
         create = sprintf("CREATE OR REPLACE MACRO %s%s", q(name), paste(definitions, collapse = ", ")),
         drop = sprintf("DROP MACRO IF EXISTS %s", q(name)))
  }
  # Macros are untyped: firstday is read as text, so that 3, 3.0, '3' and
  # 'wed' all work; the date is cast once, so that timestamps and date text
  # work as they do in PostgreSQL.
  numbers <- stats::setNames(1:7, as.character(1:7))
  decimals <- stats::setNames(1:7, paste0(1:7, ".0"))
  firstday <- entry("kivund_firstday", sprintf(paste(
    "(firstday) AS CASE WHEN firstday IS NULL THEN NULL",
    "ELSE CASE lower(CAST(firstday AS VARCHAR)) %s",
    "ELSE CAST(error('%s ' || CAST(firstday AS VARCHAR) || '.') AS INTEGER) END END"),
    firstday_arms(c(numbers, decimals, firstday_names())), firstday_message))
  d <- "CAST(d AS DATE)"
  f <- sprintf("%s(firstday)", q("kivund_firstday"))
  grid <- function(what) {
    week_part_expression(ops, ops$start(d, f), what)
  }
  starts <- fixed_starts()
  c(
    list(firstday),
    Map(function(name, day) entry(name, sprintf("(d) AS %s", ops$start(d, day))), names(starts), starts,
        USE.NAMES = FALSE),
    list(entry("as_yearweek", sprintf("(d, firstday) AS %s", ops$start(d, f))),
    entry("week_label", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                                c(week_part_expression(ops, d, "label"), grid("label")))),
    entry("week_year", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                               c(week_part_expression(ops, d, "year"), grid("year")))),
    entry("week_number", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                                 c(week_part_expression(ops, d, "number"), grid("number")))),
    entry("week_end", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                              c(week_part_expression(ops, d, "end"), grid("end")))))
  )
}

# --- MariaDB and MySQL ---------------------------------------------------------

mysql_catalogue <- function(prefix) {
  ops <- sql_ops("mysql")
  q <- function(name) paste0(prefix, name)
  entry <- function(name, args, returns, body) {
    # MySQL has no CREATE OR REPLACE FUNCTION.
    drop <- sprintf("DROP FUNCTION IF EXISTS %s", q(name))
    list(name = q(name),
         create = c(drop, sprintf("CREATE FUNCTION %s(%s) RETURNS %s DETERMINISTIC NO SQL %s",
                                  q(name), args, returns, body)),
         drop = drop)
  }
  numbers <- stats::setNames(c(1:7, 1:7), c(as.character(1:7), paste0(1:7, ".0")))
  firstday <- entry("kivund_firstday", "firstday VARCHAR(64)", "INT", sprintf(paste(
    "BEGIN DECLARE day INT DEFAULT NULL; DECLARE message VARCHAR(200);",
    "IF firstday IS NULL THEN RETURN NULL; END IF;",
    "SET day = CASE LOWER(firstday) %s ELSE NULL END;",
    "IF day IS NULL THEN SET message = CONCAT('%s ', QUOTE(firstday), '.');",
    "SIGNAL SQLSTATE '22023' SET MESSAGE_TEXT = message; END IF;",
    "RETURN day; END"), firstday_arms(c(numbers, firstday_names())), firstday_message))
  # The names are looked up inline; only NULL and wrong values reach the
  # helper, whose calls cost MariaDB far more than a CASE.
  f <- sprintf("(CASE LOWER(firstday) %s ELSE %s(firstday) END)",
               firstday_arms(c(numbers, firstday_names())), q("kivund_firstday"))
  ret <- function(x) paste("RETURN", x)
  starts <- fixed_starts()
  c(
    list(firstday),
    Map(function(name, day) entry(name, "d DATE", "DATE", ret(ops$start("d", day))), names(starts),
        starts, USE.NAMES = FALSE),
    list(entry("as_yearweek", "d DATE, firstday VARCHAR(64)", "DATE", ret(ops$start("d", f))),
    entry("week_label", "d DATE", "VARCHAR(16)", ret(week_part_expression(ops, "d", "label"))),
    entry("week_year", "d DATE", "INT", ret(week_part_expression(ops, "d", "year"))),
    entry("week_number", "d DATE", "INT", ret(week_part_expression(ops, "d", "number"))),
    entry("week_end", "d DATE", "DATE", ret(week_part_expression(ops, "d", "end"))))
  )
}
