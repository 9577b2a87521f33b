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
#' engine's catalogue, and only functions so marked and owned by the role
#' running the call (in PostgreSQL the function's owner, in MariaDB its
#' `DEFINER`, in DuckDB the database it is in) are ever replaced or
#' dropped: anyone can write a comment, but only a function's owner can
#' change it. Any other function of one of kivund's names (a
#' `week_number(date)` of your own, one made by an earlier kivund, which
#' marked none, or one marked by another role) stops both calls, before
#' anything changes, with an error of class `kivund_error_not_ours` that
#' names it and, when it is marked, its owner.
#'
#' Both calls run outside any transaction of yours: creating and dropping
#' functions commits, and would commit or roll back your work with it. Inside
#' one (after `DBI::dbBegin()` or `BEGIN`) they stop with an error of class
#' `kivund_error_transaction`, and leave the transaction as it was. (MySQL,
#' which doesn't say whether a transaction is open, shows one once it holds
#' work: a transaction just begun, with nothing in it yet, goes ahead, and
#' loses nothing.)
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
#'   PostgreSQL `start` is a whole number of any numeric type (`40`,
#'   `40.0`, `CAST(40 AS bigint)`), and text (`'40'`) is refused, as R
#'   refuses `"40"`; in DuckDB and MariaDB `40`, `'40'` (and in DuckDB
#'   `40.0`) are week 40. Any other `start` is an error of the engine's own
#'   that names `start`.
#' * `firstday` is 1 (Monday) to 7 (Sunday) or a weekday name in full or in
#'   three letters, in any case (`'wed'`, `'Wednesday'`), as in R. Anything
#'   else is an error of the engine's own, naming `firstday` and quoting at
#'   most its first 20 characters: `'wed '`, `'wéd'`, `'3'`, `3.5` or
#'   `TRUE`. A whole decimal, `3.0`, is 3 in PostgreSQL, as in R. (MariaDB
#'   hands a function `TRUE` as 1 and the number 3 as the text `'3'`, and so
#'   takes those two, but refuses `3.0`, which it hands on as `'3.0'`.)
#' * `NULL` in gives `NULL` out, for the date and for `firstday`.
#'
#' @section Engines:
#' * **PostgreSQL** (RPostgres or RPostgreSQL): SQL functions, overloaded for
#'   `date`, `timestamp` and `timestamptz`, for dates as text or `varchar`
#'   (`'2021-01-04'`: `"YYYY-MM-DD"` only, read as [week_days_covered()]
#'   reads it, whatever the session's `DateStyle`), and for a `firstday` or
#'   `start` given as `integer`, `bigint`, `numeric`, `double precision`,
#'   `text` or `varchar`. A `timestamp` gives the week of its date; a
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
#' * **DuckDB** (1.3 or later): macros, which take dates and `TIMESTAMP`s
#'   (the week of their date); a wrong `firstday` calls DuckDB's `error()`.
#'   A `TIMESTAMPTZ` needs DuckDB's ICU extension, which reads it in the
#'   session's `TimeZone`; without ICU, DuckDB refuses it ("Unimplemented
#'   type for cast"): cast it first, `week_label(CAST(t AS TIMESTAMP))` for
#'   its date in UTC. Each macro reads a week's fourth day through DuckDB's
#'   own `year()`, `dayofyear()` and `strftime()`, calls built-ins by name
#'   in the system catalogue (operators included) and kivund's helpers by
#'   database and schema, so that no macro of a caller's, temporary or in
#'   another database, takes their place.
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
#' and `start`, in every engine; in DuckDB the parts of a week's fourth
#' day (`kivund_fourth_day()`, `kivund_week_number()`, `kivund_label()`,
#' `kivund_far_label()`, `kivund_season_year()`, `kivund_season_week()`,
#' `kivund_weeks_before()`); and in PostgreSQL `kivund_firstday_error()`,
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
#' caller's `search_path` holds doesn't change what they compute once
#' called.
#'
#' The functions go only into a schema that the role running the call owns
#' and that no other role may create in (PostgreSQL's secure schema
#' pattern; in MariaDB, a database on which no other account holds `CREATE
#' ROUTINE` or `ALTER ROUTINE`, as far as the account may see others'
#' grants), and are dropped only from such a schema: elsewhere both calls
#' stop with an error of class `kivund_error_unsafe_schema` that says who
#' else controls it. `schema = NULL` is the schema that
#' `pg_catalog.current_schema()` names (in MariaDB the default database),
#' checked the same way; a system schema is refused.
#'
#' Which function a call reaches is another matter. PostgreSQL sends a call
#' to the function of that name whose argument types fit it best, among
#' those of every schema on the caller's `search_path`; only between equally
#' good fits does the earlier schema win. kivund's functions take every type
#' that ordinary calls give (the types listed under "Engines"), so that with
#' their schema first on the path, a function of a later schema never fits
#' a call better. A path can't protect more: a function in a schema before
#' kivund's, or one of argument types kivund's don't take exactly
#' (`smallint`, `real`, `char(n)`, a domain), takes the calls it fits best,
#' and whoever may create in any schema on your path can add one. In a
#' shared database, call the functions with their schema,
#' `weeks.week_label(d)`, and keep on your `search_path` only schemas that
#' no one you don't trust may create in.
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
  target <- week_function_target(con, schema, "create")
  catalogue <- target$backend$catalogue(target)
  existing <- existing_week_functions(target, catalogue)
  refuse_others(target, existing)
  target$backend$create(target, catalogue, existing)
  invisible(unique(vapply(catalogue, function(e) e$name, "")))
}

#' @rdname create_week_functions
#' @export
drop_week_functions <- function(con, schema = NULL) {
  target <- week_function_target(con, schema, "drop")
  catalogue <- target$backend$catalogue(target)
  existing <- existing_week_functions(target, catalogue)
  refuse_others(target, existing)
  # Dependents first.
  present <- rev(catalogue[existing$present])
  target$backend$drop(target, present)
  invisible(rev(unique(vapply(present, function(e) e$name, ""))))
}

# How the week functions are made in an engine: these defaults, and in
# their place what the `functions` of the engine's entry of
# sql_dialect_table lists (R/backend-postgres.R, R/backend-duckdb.R,
# R/backend-mysql.R). Hooks take the target of week_function_target().
week_function_defaults <- list(
  # The engine and its drivers, as messages name them.
  drivers = NULL,
  # Refuses a connection, by its driver, that the functions can't be
  # served through.
  check_connection = function(con) invisible(),
  # Whether the connection is inside a transaction of the caller's, which
  # kivund must not commit or roll back.
  open_transaction = NULL,
  # The name of the schema the connection creates in when none is named,
  # and why there is none when it has none. Like every query kivund sends,
  # it names the engine's own functions so that no object of a user's can
  # take their place.
  current_schema = NULL,
  no_current_schema = "No schema of the search_path exists.",
  # Refuses a schema the functions must not go into (`target$action`
  # "create") or be dropped from ("drop").
  check_schema = function(target) invisible(),
  # The catalogue of the functions (R/sql-catalogue.R).
  catalogue = NULL,
  # The functions of the catalogue's names found in the schema, whatever
  # their arguments, with their marks and owners, as found_functions()
  # gives them.
  existing = NULL,
  # Create the catalogue's functions, replacing those that `existing`
  # found, and drop the functions of `present`: each all or nothing.
  create = function(target, catalogue, existing) create_in_transaction(target, catalogue),
  drop = function(target, present) drop_in_transaction(target, present)
)

# The engines that hold week functions, each with its hooks.
week_function_backends <- function() {
  backends <- lapply(sql_dialect_table, function(entry) entry$functions)
  backends <- backends[!vapply(backends, is.null, TRUE)]
  lapply(backends, function(functions) {
    hooks <- week_function_defaults
    hooks[names(functions)] <- functions
    hooks
  })
}

# Where the functions go: the connection, its engine and that engine's
# hooks (`backend`), the schema (in MariaDB, the database) by name, as the
# engine reports it when `schema` is NULL, the dialect's quoting of names,
# and the schema's name so quoted, with which every function kivund's
# functions call is qualified (`prefix`); and what the call does there
# (`action`, "create" or "drop").
week_function_target <- function(con, schema, action) {
  name <- schema_name(schema)
  backends <- week_function_backends()
  engine <- tryCatch(sql_dialect(con), kivund_error = function(e) "none")
  backend <- backends[[engine]]
  if (!is.null(backend)) backend$check_connection(con)
  if (is.null(backend) || inherits(con, "TestConnection")) {
    abort_kivund(
      bullets(sprintf("Can't create week functions in %s.", describe_class(con)),
              i = sprintf("create_week_functions() serves %s connections.",
                          paste(vapply(backends, function(b) b$drivers, ""), collapse = ", ")),
              i = "Elsewhere, splice week_sql() into the query."),
      "kivund_error_unsupported"
    )
  }
  refuse_open_transaction(con, backend, action)
  if (is.null(name)) name <- current_schema_name(con, backend)
  quote <- sql_dialect_table[[engine]]$quote
  target <- list(con = con, engine = engine, backend = backend, schema = name, quote = quote,
                 quoted = quote(name), prefix = paste0(quote(name), "."), action = action)
  backend$check_schema(target)
  target
}

# kivund runs its statements in a transaction of its own, or, in MariaDB,
# as statements that each commit: inside the caller's transaction, it
# would commit or roll back the caller's work with its own.
refuse_open_transaction <- function(con, backend, action) {
  if (!isTRUE(backend$open_transaction(con))) return(invisible())
  abort_kivund(
    bullets(sprintf("Can't %s week functions inside an open transaction.", action),
            x = "Creating and dropping them commits, which would commit or roll back the transaction's work too.",
            i = "Commit or roll back first (`DBI::dbCommit(con)`, `DBI::dbRollback(con)`), then call again."),
    "kivund_error_transaction"
  )
}

# A schema (in MariaDB, a database) that others control, with what makes it
# theirs (`problems`, each a line) and how to make one that isn't (`fix`).
# Whoever may create functions in a schema can put their own in place of
# kivund's, and with them decide what everyone's weekly counts say; and
# there, between the reading of the catalogue and a DROP, a function of
# theirs can take the place of one of kivund's, so dropping is refused too.
refuse_controlled_schema <- function(target, problems, fix, ...) {
  if (!length(problems)) return(invisible())
  advice <- if (target$action == "create") {
    paste(fix, "See \"For a team\" in ?create_week_functions.")
  } else {
    "Take back the rights of the others first, or drop the functions by hand."
  }
  abort_kivund(
    do.call(bullets, c(
      list(sprintf("Can't %s week functions in %s: others control it.", target$action,
                   quote_value(target$schema))),
      stats::setNames(as.list(problems), rep("x", length(problems))),
      list(i = "Whoever can create functions in it can replace kivund's, and change what every caller's weeks say.",
           i = advice)
    )),
    "kivund_error_unsafe_schema", schema = target$schema, ...
  )
}

# A schema (`what`: "schema", or in MariaDB "database") that doesn't exist.
abort_no_schema <- function(target, what) {
  abort_argument(bullets(sprintf("Can't find the %s %s.", what, quote_value(target$schema)),
                         i = sprintf("Create it first (`CREATE %s`), or give another `schema`.", toupper(what))),
                 "schema")
}

# The schema a connection creates in when none is named.
current_schema_name <- function(con, backend) {
  name <- backend$current_schema(con)
  if (!length(name) || is.na(name[[1L]]) || !nzchar(name[[1L]])) {
    abort_argument(bullets("Can't find a schema to create the week functions in.",
                           x = backend$no_current_schema,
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
    parts <- id_parts(schema)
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

# Which of the catalogue's functions exist in the target schema already
# (`present`, one per entry), and the functions of the catalogue's names
# there that aren't kivund's (`others`, their names, with their arguments
# where the engine has overloads, and `owners`, who owns each, NA where it
# carries no mark). A function is kivund's when it carries the mark and is
# owned by the role that runs the call: a comment anyone can write, but only
# its owner (and the superusers) can replace a function, so a mark on
# someone else's function, forged or not, makes it no more kivund's. Any
# other function of one of the names is refused, whatever its arguments:
# even one kivund doesn't create would take calls from kivund's.
existing_week_functions <- function(target, catalogue) {
  found <- target$backend$existing(target, catalogue)
  keys <- vapply(catalogue, function(e) e$key, "")
  names <- unique(vapply(catalogue, function(e) tolower(e$bare), ""))
  found <- found[tolower(found$name) %in% names, , drop = FALSE]
  ours <- is_marked(found$comment) & found$owned %in% TRUE
  others <- !ours
  list(present = keys %in% found$key[ours], others = found$display[others],
       owners = ifelse(is_marked(found$comment[others]), found$owner[others], NA_character_),
       found = found)
}

# The rows of `query`, a query of the engine's catalogue, with the target
# schema's name and the catalogue's names as a list of literals in place
# of its two %s.
catalogue_rows <- function(target, catalogue, query) {
  con <- target$con
  names <- unique(vapply(catalogue, function(e) e$bare, ""))
  sql_query(con, sprintf(query, literal(con, target$schema), paste(literal(con, names), collapse = ", ")))
}

# The functions a catalogue query found: each one's name, its key (its name
# and argument types as the catalogue entries write them), its name for
# messages (without its schema), its comment, its owner as the engine names
# it, and whether that owner is the role that runs the call (`owned`).
found_functions <- function(found, name, key, display, comment, owner, owned) {
  n <- NROW(found)
  text <- function(x) rep_len(as.character(x), n)
  data.frame(name = text(name), key = text(key), display = text(display), comment = text(comment),
             owner = text(owner), owned = rep_len(as.logical(owned), n), stringsAsFactors = FALSE)
}

refuse_others <- function(target, existing) {
  others <- existing$others
  if (!length(others)) return(invisible())
  shown <- seq_len(min(10L, length(others)))
  owners <- existing$owners
  lines <- short_text(others[shown])
  foreign <- !is.null(owners) & !is.na(owners[shown])
  lines[foreign] <- sprintf("%s, marked as kivund's but owned by %s", lines[foreign],
                            short_text(owners[shown][foreign]))
  if (length(others) > 10L) lines <- c(lines, sprintf("and %d more", length(others) - 10L))
  abort_kivund(
    do.call(bullets, c(
      list(sprintf("Can't replace or drop functions in %s that kivund didn't create.",
                   quote_value(target$schema))),
      stats::setNames(as.list(lines), rep("x", length(lines))),
      list(i = paste0("kivund's functions carry the comment '", week_function_mark,
                      "' and belong to the role that created them. ",
                      "Rename or drop the others, or give another `schema`."))
    )),
    "kivund_error_not_ours", functions = paste0(target$prefix, others), owners = owners
  )
}

# In the engines whose statements on functions are transactional, the
# catalogue created (each function, then its mark) in one transaction,
# after the statements of `first`; and the functions of `present` dropped
# in one.
create_in_transaction <- function(target, catalogue, first = character()) {
  in_transaction(target$con, {
    for (statement in first) sql_run(target$con, statement)
    for (entry in catalogue) {
      for (statement in c(entry$create, entry$mark)) sql_run(target$con, statement)
    }
  })
}
drop_in_transaction <- function(target, present, first = character()) {
  in_transaction(target$con, {
    for (statement in first) sql_run(target$con, statement)
    for (entry in present) sql_run(target$con, entry$drop)
  })
}
