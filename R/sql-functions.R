#' Week functions inside PostgreSQL, DuckDB, MariaDB and MySQL
#'
#' `create_week_functions()` puts kivund's weeks inside the database, so that
#' weekly counts are computed where the data are and agree with R to the
#' day. In SQL a week is its **start date**, a type every engine groups,
#' joins and sorts. `drop_week_functions()` removes the functions; running
#' `create_week_functions()` again replaces them.
#'
#' Each call is all or nothing: every function is created (or dropped), or,
#' when one statement fails, the database is left as it was. Each function
#' created carries the comment `'kivund week function <version>'` in the
#' engine's catalogue, and only functions so marked are ever replaced or
#' dropped: a function of the same name and arguments that kivund didn't
#' create (a `week_number(date)` of your own, or one made by an earlier
#' kivund, which marked none) stops both calls, before anything
#' changes, with an error of class `kivund_error_not_ours` that names it.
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
#' * `week_season_year(d, start)` and `week_of_season(d, start)` take a week
#'   start and the week number its seasons start at (1 to 52: 40 for the
#'   northern hemisphere's respiratory seasons) and give, as integers, the
#'   week-year the week's season starts in and the week's place in that
#'   season, 1 to 52 or 53: [week_season_year()] and [week_of_season()] in
#'   R. Convert a date first: `week_of_season(as_epiweek(onset), 40)`. In
#'   PostgreSQL `start` is an integer; in DuckDB and MariaDB `40`, `'40'`
#'   (and in DuckDB `40.0`) are week 40. Any other `start` is an error of
#'   the engine's own that names `start`.
#' * `firstday` is 1 (Monday) to 7 (Sunday) or a weekday name in full or in
#'   three letters, in any case (`'wed'`, `'Wednesday'`), as in R. Anything
#'   else is an error of the engine's own, naming `firstday` and quoting at
#'   most its first 20 characters: `'wed '`, `'wéd'`, `'3'`, a decimal
#'   `3.0` or `TRUE`. (MariaDB hands a function `TRUE` as 1 and the number
#'   3 as the text `'3'`, and so takes those two.)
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
#'   From PostgreSQL 14 on, each body is a standard SQL body (`RETURN
#'   ...`), parsed as it is created under `search_path = pg_catalog`: every
#'   function, operator and type it calls is bound then, and no object that
#'   a caller's `search_path` puts first can take its place. On older
#'   servers, each function pins `SET search_path = pg_catalog, pg_temp`
#'   instead, which stops the planner inlining it: there, weekly counts
#'   of millions of rows take 10 to 70 times longer.
#' * **DuckDB**: macros, which take dates, `TIMESTAMP`s (the week of their
#'   date) and `TIMESTAMPTZ`s (their date in the session's `TimeZone`); a
#'   wrong `firstday` calls DuckDB's `error()`.
#' * **MariaDB and MySQL** (RMariaDB): stored functions (`DETERMINISTIC`, `NO
#'   SQL`, `SQL SECURITY INVOKER`) on `DATE` parameters, to which `DATETIME` and `TIMESTAMP` values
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
#'   MariaDB creates and drops routines one statement at a time, each
#'   committed: if one fails, the functions this call created are dropped
#'   and those it had replaced are created again from their definitions.
#'   RMySQL connections are refused: RMySQL reports an error raised as rows
#'   are sent as a warning and returns the rows before it. Use RMariaDB.
#'
#' Helpers named `kivund_*` are created beside the functions:
#' `kivund_firstday()` and `kivund_season_start()`, which read `firstday`
#' and `start`, in every engine, and in PostgreSQL `kivund_firstday_error()`,
#' `kivund_season_start_error()`, `kivund_far_year()`,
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
#' @section For a team: one schema, run with the caller's rights:
#' In a database that many analysts share, install the functions once, in
#' a schema of their own (`CREATE SCHEMA weeks`; in MariaDB, a database),
#' by one role that owns it. Only that role may create in the schema
#' (`REVOKE CREATE ON SCHEMA weeks FROM PUBLIC`); the others get `USAGE`
#' on it and `EXECUTE` on its functions (PostgreSQL grants `EXECUTE` to
#' `PUBLIC` by default), and call them with the schema named,
#' `weeks.as_isoweek(onset)`, or with it on their `search_path`. Whoever may
#' create in that schema can change what everyone's weekly counts say:
#' keep that right to the role that installs kivund's functions.
#'
#' The functions run with the caller's rights (`SECURITY INVOKER`, `SQL
#' SECURITY INVOKER`): they read no table, write nothing, and call only
#' the engine's own functions (in PostgreSQL, those of `pg_catalog`, bound
#' as they are created) and kivund's helpers in their own schema, named
#' with that schema. They can't reach anything the caller couldn't. What a
#' caller's `search_path` holds doesn't change what they compute; in
#' PostgreSQL a `schema = NULL` install goes to the schema that
#' `current_schema()` names, and is refused when there is none, or when it
#' is a system schema.
#'
#' @param schema A schema (in MariaDB and MySQL, a database) to create the
#'   functions in: its name as text, or as dbplyr's `ident()` or DBI's
#'   `Id(schema = )`, quoted by the connection as a name. SQL
#'   (`DBI::SQL()`, dbplyr's `sql()` and `ident_q()`) is refused. `NULL`
#'   for the connection's current schema (in MariaDB, its database).
#' @return The names of the functions created or dropped, helpers included,
#'   each with its schema,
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
  target <- week_function_target(con, schema)
  catalogue <- week_function_catalogue(target)
  existing <- existing_week_functions(target, catalogue)
  refuse_others(target, existing)
  switch(target$engine,
         mysql = mysql_create(target, catalogue, existing),
         in_transaction(target$con, {
           if (target$engine == "postgres") {
             # Names in the bodies are bound as they are created: to
             # pg_catalog's functions, operators and types, whatever the
             # callers' search_path holds later.
             sql_run(target$con, "SET LOCAL search_path = pg_catalog, pg_temp")
           }
           for (entry in catalogue) {
             for (statement in c(entry$create, entry$mark)) sql_run(target$con, statement)
           }
         }))
  invisible(unique(vapply(catalogue, function(e) e$name, "")))
}

#' @rdname create_week_functions
#' @export
drop_week_functions <- function(con, schema = NULL) {
  target <- week_function_target(con, schema)
  catalogue <- week_function_catalogue(target)
  existing <- existing_week_functions(target, catalogue)
  refuse_others(target, existing)
  # Dependents first.
  present <- rev(catalogue[existing$present])
  switch(target$engine,
         mysql = mysql_drop(target, present),
         in_transaction(target$con, {
           for (entry in present) sql_run(target$con, entry$drop)
         }))
  invisible(rev(unique(vapply(present, function(e) e$name, ""))))
}

# The text that marks a function as kivund's, in the engine's catalogue (a
# COMMENT), with the version that created it: functions so marked are the
# only ones create_week_functions() replaces and drop_week_functions()
# drops.
week_function_mark <- "kivund week function"
week_function_comment <- function() {
  paste(week_function_mark, getNamespaceVersion("kivund")[[1L]])
}
is_marked <- function(comment) !is.na(comment) & startsWith(comment, week_function_mark)

# Where the functions go: the connection, its engine, the schema (in
# MariaDB, the database) by name, as the engine reports it when `schema` is
# NULL, and that name quoted, with which every function kivund's functions
# call is qualified.
week_function_target <- function(con, schema) {
  name <- schema_name(schema)
  engine <- function_engine(con)
  if (is.null(name)) name <- current_schema(con, engine)
  if (engine == "postgres" && (startsWith(name, "pg_") || name == "information_schema")) {
    abort_argument(bullets(sprintf("Can't create week functions in the system schema %s.", quote_value(short_text(name))),
                           i = "Give `schema`, or put a schema of your own first on the search_path."),
                   "schema")
  }
  quoted <- as.character(DBI::dbQuoteIdentifier(con, name))
  version <- if (engine == "postgres") {
    as.integer(sql_query(con, "SELECT pg_catalog.current_setting('server_version_num') AS v")$v)
  } else NA_integer_
  list(con = con, engine = engine, schema = name, prefix = paste0(quoted, "."), version = version)
}

# The schema a connection creates in when none is named.
current_schema <- function(con, engine) {
  query <- switch(engine, mysql = "SELECT DATABASE() AS s", "SELECT current_schema() AS s")
  name <- sql_query(con, query)$s
  if (!length(name) || is.na(name[[1L]]) || !nzchar(name[[1L]])) {
    abort_argument(bullets("Can't find a schema to create the week functions in.",
                           x = if (engine == "mysql") "The connection has no default database." else
                             "No schema of the search_path exists.",
                           i = "Give `schema`."),
                   "schema")
  }
  as.character(name[[1L]])
}

# A schema is a name: text, or an identifier of dbplyr's (ident()) or DBI's
# (Id(schema = )). SQL text (DBI::SQL(), dbplyr's sql() and ident_q()) is
# refused, whether or not the package that made it is loaded, so that a name
# can't carry SQL into the statements.
schema_name <- function(schema) {
  if (is.null(schema)) return(NULL)
  if (inherits(schema, "Id")) {
    parts <- if (isS4(schema)) methods::slot(schema, "name") else unclass(schema)$name
    if (!is.null(parts) && identical(names(parts), "schema")) schema <- unname(parts)
  } else if (inherits(schema, "ident") && !inherits(schema, c("ident_q", "sql", "SQL"))) {
    schema <- unclass(schema)
  }
  if (is.object(schema) || !is.character(schema) || length(schema) != 1L || is.na(schema) ||
      !nzchar(schema)) {
    abort_argument(bullets(sprintf("`schema` must be the name of one schema, or NULL, not %s.",
                                   describe_value(schema)),
                           i = "Give the name as text: it is quoted as a name, never read as SQL."),
                   "schema")
  }
  attributes(schema) <- NULL
  schema
}

# At most a short prefix of a user's text, for messages.
short_text <- function(x, n = 40L) {
  if (isTRUE(nchar(x, type = "chars", allowNA = TRUE) > n)) paste0(substr(x, 1L, n), "...") else x
}

# The statements that create and drop each function, in the order they
# depend on one another.
week_function_catalogue <- function(target) {
  switch(target$engine,
         postgres = postgres_catalogue(target$prefix, target$version),
         duckdb = duckdb_catalogue(target$prefix),
         mysql = mysql_catalogue(target$prefix))
}

function_engine <- function(con) {
  # RMySQL turns an error raised as rows are sent into a warning and the
  # rows before it: a week function's error would become a shorter result.
  if (inherits(con, "MySQLConnection") && !inherits(con, "MariaDBConnection")) {
    abort_kivund(
      bullets(sprintf("Can't create week functions through %s.", describe_class(con)),
              x = "RMySQL reports an error raised part-way through a query as a warning and a shorter result.",
              i = "Connect with RMariaDB::MariaDB(), which serves MariaDB and MySQL."),
      "kivund_error_unsupported"
    )
  }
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

# Statements and queries that fail with an R error, whatever the driver:
# RPostgreSQL reports some failures as a warning and NULL.
sql_run <- function(con, statement) {
  withCallingHandlers(DBI::dbExecute(con, statement), warning = function(w) stop(sql_failure(con, w)))
}
sql_query <- function(con, query) {
  result <- withCallingHandlers(DBI::dbGetQuery(con, query), warning = function(w) stop(sql_failure(con, w)))
  if (is.null(result)) stop(sql_failure(con, simpleError("the query failed")))
  result
}
sql_failure <- function(con, cnd) {
  message <- conditionMessage(cnd)
  if (inherits(con, "PostgreSQLConnection")) {
    server <- tryCatch(DBI::dbGetException(con)$errorMsg, error = function(e) NULL)
    if (is.character(server) && length(server) == 1L && nzchar(server)) message <- server
  }
  simpleError(message)
}

# `code` in one transaction: all of it, or, on an error, none.
in_transaction <- function(con, code) {
  DBI::dbBegin(con)
  done <- FALSE
  on.exit(if (!done) try(DBI::dbRollback(con), silent = TRUE))
  force(code)
  DBI::dbCommit(con)
  done <- TRUE
  invisible()
}

# Which of the catalogue's functions exist in the target schema already
# (`present`, one per entry), and any that exist there but aren't kivund's
# (`others`, their names and arguments as text).
existing_week_functions <- function(target, catalogue) {
  found <- switch(target$engine,
                  postgres = postgres_existing(target, catalogue),
                  duckdb = duckdb_existing(target, catalogue),
                  mysql = mysql_existing(target, catalogue))
  keys <- vapply(catalogue, function(e) e$key, "")
  found <- found[found$key %in% keys, , drop = FALSE]
  ours <- is_marked(found$comment)
  list(present = keys %in% found$key, others = unique(found$display[!ours]), found = found)
}

# The functions a catalogue query found: each one's key (its name and
# argument types as the catalogue entries write them), its name for
# messages, and its comment.
found_functions <- function(found, key, display, comment) {
  rows <- seq_len(NROW(found))
  data.frame(key = as.character(key)[rows], display = as.character(display)[rows],
             comment = as.character(comment)[rows], stringsAsFactors = FALSE)
}

refuse_others <- function(target, existing) {
  others <- existing$others
  if (!length(others)) return(invisible())
  shown <- others[seq_len(min(10L, length(others)))]
  abort_kivund(
    do.call(bullets, c(
      list(sprintf("Can't replace or drop functions in %s that kivund didn't create.",
                   quote_value(short_text(target$schema)))),
      stats::setNames(as.list(c(shown, if (length(others) > 10L) sprintf("and %d more", length(others) - 10L))),
                      rep("x", length(shown) + (length(others) > 10L))),
      list(i = paste0("kivund's functions carry the comment '", week_function_mark,
                      "'. Rename or drop the others, or give another `schema`."))
    )),
    "kivund_error_not_ours", functions = others
  )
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

literal <- function(con, x) as.character(DBI::dbQuoteString(con, x))

# The season parts, each from a week start and the week number its seasons
# start at: what week_season_year() and week_of_season() give in R.
season_functions <- c(week_season_year = "season", week_of_season = "week")

# CASE arms from the text of a season's first week to its number, 1 to 52:
# WHEN '1' THEN 1 ... (and, with `decimals`, WHEN '1.0' THEN 1 ...).
season_start_arms <- function(decimals = FALSE) {
  keys <- stats::setNames(1:52, 1:52)
  if (decimals) keys <- c(keys, stats::setNames(1:52, paste0(1:52, ".0")))
  paste(sprintf("WHEN '%s' THEN %d", names(keys), keys), collapse = " ")
}

# --- PostgreSQL ----------------------------------------------------------------

postgres_existing <- function(target, catalogue) {
  con <- target$con
  names <- unique(vapply(catalogue, function(e) e$bare, ""))
  found <- sql_query(con, sprintf(paste(
    "SELECT p.proname AS name, pg_catalog.oidvectortypes(p.proargtypes) AS args,",
    "pg_catalog.obj_description(p.oid, 'pg_proc') AS comment",
    "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace",
    "WHERE n.nspname = %s AND p.proname IN (%s)"),
    literal(con, target$schema), paste(literal(con, names), collapse = ", ")))
  key <- paste0(found$name, "(", found$args, ")")
  found_functions(found, key, paste0(target$prefix, key), found$comment)
}

postgres_types <- c(date = "date", integer = "integer", text = "text",
                    timestamp = "timestamp without time zone", timestamptz = "timestamp with time zone")

# Each function is one expression. From PostgreSQL 14 on, as a standard SQL
# body (RETURN ...), which PostgreSQL parses as the function is created,
# binding each function, operator and type it names for good, and still
# inlines into the queries that call it. Before 14, a body is text, parsed
# at each call on the caller's search_path: the functions then pin theirs
# with SET search_path, at the price of inlining.
postgres_catalogue <- function(prefix, version = 140000L) {
  standard_body <- !is.na(version) && version >= 140000L
  q <- function(name) paste0(prefix, name)
  # The weeks at the far ends of the range, computed in PL/pgSQL helpers
  # that the planner leaves as calls.
  far <- list(year = function(s) sprintf("%s(%s)", q("kivund_far_year"), s),
              number = function(s) sprintf("%s(%s)", q("kivund_far_number"), s),
              label = function(s) sprintf("%s(%s)", q("kivund_far_label"), s))
  ops <- sql_ops("postgres", safe = TRUE, far = far)
  long <- long_parts(ops)
  pin <- "SET search_path = pg_catalog, pg_temp"
  mark <- literal(DBI::ANSI(), week_function_comment())
  entries <- list()
  add <- function(name, args, returns, body, volatility = "IMMUTABLE", language = "sql") {
    types <- postgres_types[args]
    signature <- paste(names(args), types, collapse = ", ")
    identity <- paste0(q(name), "(", paste(types, collapse = ", "), ")")
    create <- if (language == "plpgsql") {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE plpgsql %s PARALLEL SAFE %s AS $body$ %s $body$",
              q(name), signature, postgres_types[[returns]], volatility, pin, body)
    } else if (standard_body) {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql %s PARALLEL SAFE RETURN %s",
              q(name), signature, postgres_types[[returns]], volatility, body)
    } else {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql %s PARALLEL SAFE %s AS $body$ SELECT %s $body$",
              q(name), signature, postgres_types[[returns]], volatility, pin, body)
    }
    entries[[length(entries) + 1L]] <<- list(
      name = q(name), bare = name,
      key = paste0(name, "(", paste(types, collapse = ", "), ")"),
      create = create,
      mark = sprintf("COMMENT ON FUNCTION %s IS %s", identity, mark),
      drop = sprintf("DROP FUNCTION %s", identity)
    )
  }

  # A whole-number argument's check: `kivund_<arg>(integer)` gives it back
  # when it is from 1 to `last`, else calls `kivund_<arg>_error(text)`, which
  # raises `message`. Immutable, so that the planner may inline the
  # functions that call it; it raises only on its input, and a constant
  # wrong value is then refused as the query is planned. What the error
  # helper is given is already short. (Its argument keeps the name it has
  # always had: PostgreSQL can't replace a function whose arguments it renames.)
  add_check <- function(helper, arg, last, message) {
    error <- paste0(helper, "_error")
    add(error, stats::setNames("text", arg), "integer", language = "plpgsql", body = paste(
      sprintf("BEGIN IF %s IS NULL THEN RETURN NULL; END IF;", arg),
      sprintf("RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = '%s ' || %s || '.';", message, arg),
      "END;"))
    add(helper, stats::setNames("integer", arg), "integer", sprintf(
      "CASE WHEN %1$s BETWEEN 1 AND %2$d THEN %1$s ELSE %3$s(CAST(%1$s AS text)) END",
      arg, last, q(error)))
  }
  add_check("kivund_firstday", "firstday", 7L, firstday_message)
  # A wrong name is quoted in the message by its first 20 characters.
  add("kivund_firstday", c(firstday = "text"), "integer", sprintf(paste(
    "CASE lower(firstday) %s ELSE %s(quote_literal(left(firstday, 20))",
    "|| CASE WHEN length(firstday) > 20 THEN '...' ELSE '' END) END"),
    firstday_arms(), q("kivund_firstday_error")))
  # A season's first week: an integer, 1 to 52.
  add_check("kivund_season_start", "start", 52L, season_start_rule)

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
  # The parts of a week start read `d` through a subtraction of dates, which
  # PostgreSQL refuses for infinities, as it does in every other function:
  # read directly, week_end('infinity') would be infinity and
  # week_number('-infinity') NULL.
  finite <- "(d - 0 * (d - DATE '1970-01-01'))"
  for (name in names(parts)) {
    add(name, c(d = "date"), parts[[name]], week_part_expression(ops, finite, what[[name]]))
  }
  season_start <- sprintf("%s(start)", q("kivund_season_start"))
  for (name in names(season_functions)) {
    add(name, c(d = "date", start = "integer"), "integer",
        season_part_expression(ops, finite, season_functions[[name]], season_start))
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
    for (name in names(season_functions)) {
      add(name, c(d = type, start = "integer"), "integer",
          sprintf("%s(CAST(d AS date), start)", q(name)), volatility)
    }
  }
  entries
}

# --- DuckDB --------------------------------------------------------------------

duckdb_existing <- function(target, catalogue) {
  con <- target$con
  names <- unique(vapply(catalogue, function(e) e$bare, ""))
  found <- sql_query(con, sprintf(paste(
    "SELECT function_name AS name, function_type AS type, comment FROM duckdb_functions()",
    "WHERE schema_name = %s AND database_name = current_database() AND function_name IN (%s)"),
    literal(con, target$schema), paste(literal(con, names), collapse = ", ")))
  # A macro holds all its overloads under one name; a DuckDB function of
  # another type under that name is not kivund's.
  found <- unique(found)
  comment <- ifelse(found$type == "macro", as.character(found$comment), NA_character_)
  found_functions(found, found$name, paste0(target$prefix, found$name), comment)
}

# DuckDB looks up the functions a macro calls when the macro runs, on the
# caller's search_path: a `year()` macro of someone else's, in a schema the
# caller's path puts first, would change the weeks. Built-ins named in the
# system catalogue are found there whatever the path.
duckdb_system_functions <- c("abs", "dayofyear", "error", "greatest", "left", "length", "lower",
                             "lpad", "year")
duckdb_builtins <- function(sql) {
  pattern <- sprintf("(?<![.\\w])(%s)\\(", paste(duckdb_system_functions, collapse = "|"))
  gsub(pattern, "system.main.\\1(", sql, perl = TRUE)
}

duckdb_catalogue <- function(prefix) {
  ops <- sql_ops("duckdb", safe = TRUE)
  q <- function(name) paste0(prefix, name)
  mark <- literal(DBI::ANSI(), week_function_comment())
  entry <- function(name, definitions) {
    definitions <- duckdb_builtins(definitions)
    list(name = q(name), bare = name, key = name,
         create = sprintf("CREATE OR REPLACE MACRO %s%s", q(name), paste(definitions, collapse = ", ")),
         mark = sprintf("COMMENT ON MACRO %s IS %s", q(name), mark),
         drop = sprintf("DROP MACRO %s", q(name)))
  }
  # Macros are untyped: firstday is read as text, so that 3, 3.0, '3' and
  # 'wed' all work; the date is cast once, so that timestamps and date text
  # work as they do in PostgreSQL. A wrong firstday is quoted by its first
  # 20 characters.
  numbers <- stats::setNames(1:7, as.character(1:7))
  decimals <- stats::setNames(1:7, paste0(1:7, ".0"))
  firstday <- entry("kivund_firstday", sprintf(paste(
    "(firstday) AS CASE WHEN firstday IS NULL THEN NULL",
    "ELSE CASE lower(CAST(firstday AS VARCHAR)) %s",
    "ELSE CAST(error('%s ' || left(CAST(firstday AS VARCHAR), 20)",
    "|| CASE WHEN length(CAST(firstday AS VARCHAR)) > 20 THEN '...' ELSE '' END || '.') AS INTEGER) END END"),
    firstday_arms(c(numbers, decimals, firstday_names())), firstday_message))
  # A season's first week likewise: 40, 40.0 and '40' are week 40.
  season_start <- entry("kivund_season_start", sprintf(paste(
    "(start) AS CASE WHEN start IS NULL THEN NULL",
    "ELSE CASE CAST(start AS VARCHAR) %s",
    "ELSE CAST(error('%s ' || left(CAST(start AS VARCHAR), 20)",
    "|| CASE WHEN length(CAST(start AS VARCHAR)) > 20 THEN '...' ELSE '' END || '.') AS INTEGER) END END"),
    season_start_arms(decimals = TRUE), season_start_rule))
  d <- "CAST(d AS DATE)"
  f <- sprintf("%s(firstday)", q("kivund_firstday"))
  seasons <- Map(function(name, what) {
    entry(name, sprintf("(d, start) AS %s", season_part_expression(
      ops, d, what, sprintf("%s(start)", q("kivund_season_start")))))
  }, names(season_functions), season_functions, USE.NAMES = FALSE)
  grid <- function(what) {
    week_part_expression(ops, ops$start(d, f), what)
  }
  starts <- fixed_starts()
  c(
    list(firstday, season_start),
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
                              c(week_part_expression(ops, d, "end"), grid("end"))))),
    seasons
  )
}

# --- MariaDB and MySQL ---------------------------------------------------------

# Stored functions have one signature per name, and names that differ only
# in case are the same.
mysql_existing <- function(target, catalogue) {
  con <- target$con
  names <- unique(vapply(catalogue, function(e) e$bare, ""))
  found <- sql_query(con, sprintf(paste(
    "SELECT ROUTINE_NAME AS name, ROUTINE_COMMENT AS comment FROM information_schema.ROUTINES",
    "WHERE ROUTINE_SCHEMA = %s AND ROUTINE_TYPE = 'FUNCTION' AND LOWER(ROUTINE_NAME) IN (%s)"),
    literal(con, target$schema), paste(literal(con, names), collapse = ", ")))
  found_functions(found, tolower(found$name), paste0(target$prefix, found$name), found$comment)
}

mysql_catalogue <- function(prefix) {
  ops <- sql_ops("mysql")
  q <- function(name) paste0(prefix, name)
  mark <- literal(DBI::ANSI(), week_function_comment())
  entry <- function(name, args, returns, body) {
    list(name = q(name), bare = name, key = name,
         create = sprintf(paste("CREATE FUNCTION %s(%s) RETURNS %s DETERMINISTIC NO SQL",
                                "SQL SECURITY INVOKER COMMENT %s %s"),
                          q(name), args, returns, mark, body),
         drop = sprintf("DROP FUNCTION %s", q(name)))
  }
  # firstday arrives as text: numbers as their digits. It is compared as
  # bytes, after LOWER(), so that the collation's rules (trailing spaces
  # ignored, accents ignored) accept nothing that R refuses.
  numbers <- stats::setNames(1:7, as.character(1:7))
  arms <- firstday_arms(c(numbers, firstday_names()))
  firstday <- entry("kivund_firstday", "firstday VARCHAR(64)", "INT", sprintf(paste(
    "BEGIN DECLARE day INT DEFAULT NULL; DECLARE message VARCHAR(200);",
    "IF firstday IS NULL THEN RETURN NULL; END IF;",
    "SET day = CASE BINARY LOWER(firstday) %s ELSE NULL END;",
    "IF day IS NULL THEN SET message = CONCAT('%s ', QUOTE(LEFT(firstday, 20)),",
    "IF(CHAR_LENGTH(firstday) > 20, '...', ''), '.');",
    "SIGNAL SQLSTATE '22023' SET MESSAGE_TEXT = message; END IF;",
    "RETURN day; END"), arms, firstday_message))
  # The names are looked up inline; only NULL and wrong values reach the
  # helper, whose calls cost MariaDB far more than a CASE.
  f <- sprintf("(CASE BINARY LOWER(firstday) %s ELSE %s(firstday) END)", arms, q("kivund_firstday"))
  # A season's first week, 1 to 52, as text (MariaDB hands 40 as '40').
  season_start <- entry("kivund_season_start", "start VARCHAR(64)", "INT", sprintf(paste(
    "BEGIN DECLARE first_week INT DEFAULT NULL; DECLARE message VARCHAR(200);",
    "IF start IS NULL THEN RETURN NULL; END IF;",
    "SET first_week = CASE BINARY start %s ELSE NULL END;",
    "IF first_week IS NULL THEN SET message = CONCAT('%s ', QUOTE(LEFT(start, 20)),",
    "IF(CHAR_LENGTH(start) > 20, '...', ''), '.');",
    "SIGNAL SQLSTATE '22023' SET MESSAGE_TEXT = message; END IF;",
    "RETURN first_week; END"), season_start_arms(), season_start_rule))
  # Read once, into a variable, for the expression that uses it twice.
  seasons <- Map(function(name, what) {
    entry(name, "d DATE, start VARCHAR(64)", "INT", sprintf(
      "BEGIN DECLARE first_week INT DEFAULT (CASE BINARY start %s ELSE %s(start) END); RETURN %s; END",
      season_start_arms(), q("kivund_season_start"), season_part_expression(ops, "d", what, "first_week")))
  }, names(season_functions), season_functions, USE.NAMES = FALSE)
  ret <- function(x) paste("RETURN", x)
  starts <- fixed_starts()
  c(
    list(firstday, season_start),
    Map(function(name, day) entry(name, "d DATE", "DATE", ret(ops$start("d", day))), names(starts),
        starts, USE.NAMES = FALSE),
    list(entry("as_yearweek", "d DATE, firstday VARCHAR(64)", "DATE", ret(ops$start("d", f))),
    entry("week_label", "d DATE", "VARCHAR(16)", ret(week_part_expression(ops, "d", "label"))),
    entry("week_year", "d DATE", "INT", ret(week_part_expression(ops, "d", "year"))),
    entry("week_number", "d DATE", "INT", ret(week_part_expression(ops, "d", "number"))),
    entry("week_end", "d DATE", "DATE", ret(week_part_expression(ops, "d", "end")))),
    seasons
  )
}

# MariaDB commits each CREATE and DROP of a routine as it runs. What this
# call replaces is read first (SHOW CREATE FUNCTION); on a failure
# part-way, the functions it created are dropped and the ones it had
# dropped are created again as they were, and the error is raised.
mysql_create <- function(target, catalogue, existing) {
  con <- target$con
  saved <- mysql_definitions(target, catalogue[existing$present])
  dropped <- character()
  created <- character()
  tryCatch({
    for (entry in catalogue) {
      if (entry$name %in% names(saved)) {
        sql_run(con, entry$drop)
        dropped <- c(dropped, entry$name)
      }
      sql_run(con, entry$create)
      created <- c(created, entry$name)
    }
  }, error = function(e) {
    for (name in rev(created)) try(sql_run(con, paste("DROP FUNCTION IF EXISTS", name)), silent = TRUE)
    mysql_restore(target, saved[names(saved) %in% dropped])
    stop(e)
  })
  invisible()
}

mysql_drop <- function(target, present) {
  con <- target$con
  saved <- mysql_definitions(target, present)
  done <- character()
  tryCatch({
    for (entry in present) {
      sql_run(con, entry$drop)
      done <- c(done, entry$name)
    }
  }, error = function(e) {
    mysql_restore(target, saved[names(saved) %in% done])
    stop(e)
  })
  invisible()
}

# The CREATE statements of existing functions, by name, to restore them.
mysql_definitions <- function(target, entries) {
  definitions <- lapply(entries, function(entry) {
    got <- sql_query(target$con, paste("SHOW CREATE FUNCTION", entry$name))
    statement <- got[["Create Function"]]
    if (!length(statement) || is.na(statement[[1L]])) {
      abort_kivund(bullets(sprintf("Can't read the definition of %s, which this call would replace.",
                                   short_text(entry$name)),
                           i = "The connection's user needs the right to read it (SHOW CREATE FUNCTION)."),
                   "kivund_error_unsupported")
    }
    statement[[1L]]
  })
  stats::setNames(definitions, vapply(entries, function(e) e$name, ""))
}

# SHOW CREATE FUNCTION gives the statement without its database: it is run
# with the target database as the default, and the default put back.
mysql_restore <- function(target, saved) {
  if (!length(saved)) return(invisible())
  con <- target$con
  current <- sql_query(con, "SELECT DATABASE() AS s")$s
  sql_run(con, paste("USE", substr(target$prefix, 1L, nchar(target$prefix) - 1L)))
  for (statement in saved) try(sql_run(con, statement), silent = TRUE)
  if (length(current) && !is.na(current)) {
    sql_run(con, paste("USE", as.character(DBI::dbQuoteIdentifier(con, current))))
  }
  invisible()
}
