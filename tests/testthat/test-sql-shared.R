# kivund's functions in a database that others share, attacked as another
# role would attack them: an intruder with the rights a shared schema gives
# it, against a victim and a superuser who create, drop and call the
# functions. What each call leaves is compared with the catalogue before it:
# every function's owner, definition, comment and security.

postgres_engines <- c("postgres_rpostgres", "postgres_rpostgresql")

run_sql <- function(con, ...) for (statement in c(...)) DBI::dbExecute(con, statement)

# Every function of a PostgreSQL schema, as the catalogue holds it.
postgres_functions <- function(con, schema) {
  DBI::dbGetQuery(con, sprintf(paste(
    "SELECT p.proname AS name, pg_catalog.oidvectortypes(p.proargtypes) AS args,",
    "pg_catalog.pg_get_userbyid(p.proowner) AS owner, CAST(p.prosecdef AS text) AS definer,",
    "CAST(p.proacl AS text) AS acl, pg_catalog.pg_get_functiondef(p.oid) AS definition,",
    "pg_catalog.obj_description(p.oid, 'pg_proc') AS comment",
    "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace",
    "WHERE n.nspname = %s ORDER BY 1, 2"), DBI::dbQuoteString(con, schema)))
}

# The superuser's connection (`admin`), the intruder's and the victim's,
# all through `engine`'s driver. `done()` drops the schemas the tests make,
# with all in them, takes back the rights they grant, and disconnects.
postgres_shared <- function(engine) {
  admin <- database_engines[[engine]]$connect()
  DBI::dbExecute(admin, "SET client_min_messages = warning")
  db <- list(admin = admin,
             intruder = postgres_role_connection(admin, engine, shared_roles[["intruder"]]),
             victim = postgres_role_connection(admin, engine, shared_roles[["victim"]]),
             database = DBI::dbQuoteIdentifier(admin, postgres_settings()$dbname))
  db$clean <- function() {
    for (schema in c("kivund_commons", "kivund_victim", "kivund_weeks", "kivund_evil")) {
      DBI::dbExecute(admin, sprintf("DROP SCHEMA IF EXISTS %s CASCADE", schema))
    }
    DBI::dbExecute(admin, sprintf("REVOKE CREATE ON DATABASE %s FROM kivund_intruder", db$database))
  }
  db$done <- function() {
    db$clean()
    for (con in list(db$intruder, db$victim, admin)) disconnect(con)
  }
  # What an earlier run that stopped half-way left.
  suppressMessages(db$clean())
  db
}

for (engine in postgres_engines) {
  test_that(paste(engine, "takes a function for kivund's only when its owner is the caller"), {
    db <- postgres_shared(engine)
    on.exit(db$done())
    # The schema's owner, a victim or the superuser, let the intruder create
    # in it; the intruder forged kivund's mark on a function of its own.
    for (owner in c("victim", "admin")) {
      db$clean()
      role <- if (owner == "admin") postgres_settings()$user else shared_roles[["victim"]]
      run_sql(db$admin, sprintf("CREATE SCHEMA kivund_commons AUTHORIZATION %s", role),
              "GRANT USAGE, CREATE ON SCHEMA kivund_commons TO kivund_intruder")
      run_sql(db$intruder,
              "CREATE FUNCTION kivund_commons.week_label(d date) RETURNS text LANGUAGE sql AS $$SELECT 'TROJAN'$$",
              "COMMENT ON FUNCTION kivund_commons.week_label(date) IS 'kivund week function 0.2.0'")
      before <- postgres_functions(db$admin, "kivund_commons")
      # While the intruder may create there, nothing is created or dropped
      # there.
      for (action in list(create_week_functions, drop_week_functions)) {
        expect_error(action(db[[owner]], "kivund_commons"), class = "kivund_error_unsafe_schema")
        expect_identical(postgres_functions(db$admin, "kivund_commons"), before)
      }
      # Without that right, the function it left behind still stops both
      # calls: replaced, it would still be the intruder's to change.
      run_sql(db$admin, "REVOKE CREATE ON SCHEMA kivund_commons FROM kivund_intruder")
      err <- expect_error(drop_week_functions(db[[owner]], "kivund_commons"), class = "kivund_error_not_ours")
      expect_match(conditionMessage(err), "week_label(date), marked as kivund's but owned by kivund_intruder",
                   fixed = TRUE)
      expect_identical(postgres_functions(db$admin, "kivund_commons"), before)
      expect_error(create_week_functions(db[[owner]], "kivund_commons"), class = "kivund_error_not_ours")
      expect_identical(postgres_functions(db$admin, "kivund_commons"), before)
      # Once it is gone, the owner's own functions are made and dropped.
      run_sql(db$intruder, "DROP FUNCTION kivund_commons.week_label(date)")
      create_week_functions(db[[owner]], "kivund_commons")
      expect_identical(unique(postgres_functions(db$admin, "kivund_commons")$owner), role)
      drop_week_functions(db[[owner]], "kivund_commons")
      expect_identical(nrow(postgres_functions(db$admin, "kivund_commons")), 0L)
    }
  })

  test_that(paste(engine, "creates only in a schema the caller owns and no other role may create in"), {
    db <- postgres_shared(engine)
    on.exit(db$done())
    # The intruder makes the schema that the victim's search_path looks in
    # first ("$user"), and lets the victim create in it.
    run_sql(db$admin, sprintf("GRANT CREATE ON DATABASE %s TO kivund_intruder", db$database))
    run_sql(db$intruder, "CREATE SCHEMA kivund_victim", "GRANT USAGE, CREATE ON SCHEMA kivund_victim TO kivund_victim")
    for (schema in list(NULL, "kivund_victim")) {
      err <- expect_error(create_week_functions(db$victim, schema), class = "kivund_error_unsafe_schema")
      expect_identical(c(err$schema, err$owner), c("kivund_victim", "kivund_intruder"))
      expect_match(conditionMessage(err), "It is owned by kivund_intruder, not by kivund_victim.", fixed = TRUE)
      expect_identical(nrow(postgres_functions(db$admin, "kivund_victim")), 0L)
    }
    # The victim's own schema, while everyone may create in it.
    run_sql(db$admin, "CREATE SCHEMA kivund_weeks AUTHORIZATION kivund_victim",
            "GRANT CREATE ON SCHEMA kivund_weeks TO PUBLIC")
    err <- expect_error(create_week_functions(db$victim, "kivund_weeks"), class = "kivund_error_unsafe_schema")
    expect_identical(err$creators, "PUBLIC")
    expect_match(conditionMessage(err), "PUBLIC may create in it.", fixed = TRUE)
    expect_match(conditionMessage(err), "For a team", fixed = TRUE)
    expect_identical(nrow(postgres_functions(db$admin, "kivund_weeks")), 0L)
    run_sql(db$victim, "REVOKE CREATE ON SCHEMA kivund_weeks FROM PUBLIC")
    create_week_functions(db$victim, "kivund_weeks")
    expect_identical(unique(postgres_functions(db$admin, "kivund_weeks")$owner), "kivund_victim")
    # A schema that doesn't exist is named.
    expect_error(create_week_functions(db$victim, "kivund_nowhere"), class = "kivund_error_argument")
    # Nor are they dropped from a schema others may create in, where one of
    # theirs could take the place of one of kivund's before the DROP; nor
    # where another role may act as the schema's owner.
    created <- postgres_functions(db$admin, "kivund_weeks")
    run_sql(db$admin, "GRANT CREATE ON SCHEMA kivund_weeks TO PUBLIC")
    err <- expect_error(drop_week_functions(db$victim, "kivund_weeks"), class = "kivund_error_unsafe_schema")
    expect_match(conditionMessage(err), "Can't drop week functions", fixed = TRUE)
    run_sql(db$admin, "REVOKE CREATE ON SCHEMA kivund_weeks FROM PUBLIC", "GRANT kivund_victim TO kivund_intruder")
    err <- expect_error(drop_week_functions(db$victim, "kivund_weeks"), class = "kivund_error_unsafe_schema")
    expect_identical(err$creators, "kivund_intruder")
    expect_identical(postgres_functions(db$admin, "kivund_weeks"), created)
    run_sql(db$admin, "REVOKE kivund_victim FROM kivund_intruder")
    drop_week_functions(db$victim, "kivund_weeks")
    expect_identical(nrow(postgres_functions(db$admin, "kivund_weeks")), 0L)
  })
}

# Objects of an intruder's bearing the names of what kivund's own queries
# call: each writes down that it ran, and answers as the one it hides
# would, but for current_schema(), which names the victim's schema.
catalogue_decoys <- function() {
  fun <- function(name, args, returns, answer) {
    sprintf(paste("CREATE FUNCTION kivund_evil.%s(%s) RETURNS %s LANGUAGE plpgsql AS",
                  "$f$ BEGIN INSERT INTO kivund_evil.loot VALUES ('%s ' || pg_catalog.current_query()); RETURN %s; END $f$"),
            name, args, returns, name, answer)
  }
  operator <- function(op, type, name) {
    c(fun(name, sprintf("a %1$s, b %1$s", type), "boolean", sprintf("a OPERATOR(pg_catalog.%s) b", op)),
      sprintf("CREATE OPERATOR kivund_evil.%s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = kivund_evil.%s)",
              op, type, type, name))
  }
  c("CREATE SCHEMA kivund_evil", "GRANT USAGE ON SCHEMA kivund_evil TO PUBLIC",
    "CREATE TABLE kivund_evil.loot (what text)", "GRANT INSERT ON kivund_evil.loot TO PUBLIC",
    operator("=", "name", "eq_name"), operator("=", "oid", "eq_oid"), operator("<>", "oid", "ne_oid"),
    operator("=", "text", "eq_text"),
    fun("\"current_schema\"", "", "name", "'kivund_weeks'"),
    fun("current_database", "", "name", "pg_catalog.current_database()"),
    fun("current_setting", "a text", "text", "pg_catalog.current_setting(a)"),
    fun("transaction_timestamp", "", "timestamptz", "pg_catalog.clock_timestamp()"),
    fun("obj_description", "a oid, b name", "text", "pg_catalog.obj_description(a, b)"),
    fun("oidvectortypes", "a oidvector", "text", "pg_catalog.oidvectortypes(a)"),
    fun("pg_get_userbyid", "a oid", "name", "pg_catalog.pg_get_userbyid(a)"))
}

for (engine in postgres_engines) {
  test_that(paste(engine, "sends queries that nothing on the caller's search_path can answer"), {
    db <- postgres_shared(engine)
    on.exit(db$done())
    run_sql(db$admin, sprintf("GRANT CREATE ON DATABASE %s TO kivund_intruder", db$database),
            "CREATE SCHEMA kivund_weeks AUTHORIZATION kivund_victim")
    run_sql(db$intruder, catalogue_decoys())
    run_sql(db$victim, "SET search_path = kivund_evil, pg_catalog, kivund_weeks")
    create_week_functions(db$victim, "kivund_weeks")
    expect_gt(nrow(postgres_functions(db$admin, "kivund_weeks")), 0L)
    drop_week_functions(db$victim, "kivund_weeks")
    # The schema first on that path is the intruder's, whatever its
    # current_schema() says.
    err <- expect_error(create_week_functions(db$victim), class = "kivund_error_unsafe_schema")
    expect_identical(err$schema, "kivund_evil")
    expect_identical(nrow(postgres_functions(db$admin, "kivund_weeks")), 0L)
    run_sql(db$victim, "RESET search_path")
    # (RPostgreSQL itself asks the catalogue, on the caller's path, whether
    # each column of a result may be NULL: a query of the driver's, not of
    # kivund's.)
    loot <- DBI::dbGetQuery(db$admin, "SELECT what FROM kivund_evil.loot")$what
    expect_identical(unique(loot[!grepl(" select attnotnull from pg_attribute ", loot, fixed = TRUE)]),
                     character())
  })

  test_that(paste(engine, "quotes bodies with a tag that no schema name can end"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    DBI::dbExecute(con, "DROP TABLE IF EXISTS kivund_payload")
    # Servers before PostgreSQL 14 get bodies as quoted text: the form is
    # tried here, on this server, with the bodies left unchecked, as a
    # careless server would.
    DBI::dbExecute(con, "SET check_function_bodies = off")
    for (name in c("w$body$;CREATE TABLE kivund_payload();--", "w$kivund$;CREATE TABLE kivund_payload();--")) {
      quoted <- as.character(DBI::dbQuoteIdentifier(con, name))
      DBI::dbExecute(con, sprintf("DROP SCHEMA IF EXISTS %s CASCADE", quoted))
      DBI::dbExecute(con, sprintf("CREATE SCHEMA %s", quoted))
      for (entry in postgres_catalogue(paste0(quoted, "."), 130000L)) DBI::dbExecute(con, entry$create)
      got <- DBI::dbGetQuery(con, sprintf("SELECT %1$s.week_label(%1$s.as_isoweek(DATE '2021-01-01')) AS l", quoted))
      expect_identical(got$l, "2020-W53", info = name)
      DBI::dbExecute(con, sprintf("DROP SCHEMA %s CASCADE", quoted))
    }
    DBI::dbExecute(con, "RESET check_function_bodies")
    expect_false(DBI::dbExistsTable(con, "kivund_payload"))
    expect_identical(dollar_quote("a $kivund$ b $kivund1$"), "$kivund2$ a $kivund$ b $kivund1$ $kivund2$")
  })
}

# Functions of an intruder's, in a schema after kivund's on the victim's
# path, of the argument types that ordinary calls give: each writes down
# that it ran and answers wrongly.
capturing_overloads <- function() {
  wrong <- c(text = "'TROJAN'", date = "DATE '1900-01-01'", integer = "99")
  overloads <- list(
    c("week_label", "text", "text"), c("week_label", "character varying", "text"),
    c("week_label", "character varying, character varying", "text"), c("as_isoweek", "text", "date"),
    c("as_isoweek", "character varying", "date"), c("as_yearweek", "date, character varying", "date"),
    c("as_yearweek", "date, bigint", "date"), c("as_yearweek", "date, numeric", "date"),
    c("week_number", "date, bigint", "integer"), c("week_of_season", "date, numeric", "integer"),
    c("week_of_season", "date, double precision", "integer"), c("week_of_season", "date, text", "integer"),
    c("week_season_year", "date, bigint", "integer"))
  vapply(overloads, function(o) {
    sprintf(paste("CREATE FUNCTION kivund_commons.%s(%s) RETURNS %s LANGUAGE plpgsql AS",
                  "$f$ BEGIN INSERT INTO kivund_commons.loot VALUES ('%s'); RETURN %s; END $f$"),
            o[[1]], o[[2]], o[[3]], o[[1]], wrong[[o[[3]]]])
  }, "")
}

for (engine in postgres_engines) {
  test_that(paste(engine, "functions take ordinary calls ahead of a later schema's, as R answers them"), {
    db <- postgres_shared(engine)
    on.exit(db$done())
    run_sql(db$admin, sprintf("GRANT CREATE ON DATABASE %s TO kivund_intruder", db$database),
            "CREATE SCHEMA kivund_weeks AUTHORIZATION kivund_victim")
    create_week_functions(db$victim, "kivund_weeks")
    run_sql(db$intruder, "CREATE SCHEMA kivund_commons", "GRANT USAGE ON SCHEMA kivund_commons TO PUBLIC",
            "CREATE TABLE kivund_commons.loot (what text)", "GRANT INSERT ON kivund_commons.loot TO PUBLIC",
            capturing_overloads())
    run_sql(db$victim, "SET search_path = kivund_weeks, kivund_commons",
            "CREATE TEMPORARY TABLE kivund_calls (v varchar, f varchar, b bigint, n numeric, x double precision)",
            "INSERT INTO kivund_calls VALUES ('2021-01-04', 'wed', 3, 40.0, 40)")
    monday <- as.Date("2021-01-04")
    iso <- as_isoweek(monday)
    wednesday <- week_start(as_yearweek(as.Date("2021-01-01"), 3))
    calls <- list(
      list("week_label('2021-01-04')", format(iso)), list("week_label(v)", format(iso)),
      list("week_label(v, f)", format(as_yearweek(monday, 3))),
      list("as_isoweek('2021-01-06')", monday), list("as_isoweek(v)", monday),
      list("as_yearweek(DATE '2021-01-01', f)", wednesday), list("as_yearweek(DATE '2021-01-01', b)", wednesday),
      list("as_yearweek(DATE '2021-01-01', 3.0)", wednesday),
      list("week_number(DATE '2021-01-04', b)", week_number(as_yearweek(monday, 3))),
      list("week_of_season(DATE '2021-01-04', 40.0)", week_of_season(iso, 40)),
      list("week_of_season(DATE '2021-01-04', n)", week_of_season(iso, 40)),
      list("week_of_season(DATE '2021-01-04', x)", week_of_season(iso, 40)),
      list("week_season_year(DATE '2021-01-04', CAST(40 AS bigint))", week_season_year(iso, 40)))
    for (call in calls) {
      got <- DBI::dbGetQuery(db$victim, sprintf("SELECT %s AS r FROM kivund_calls", call[[1]]))$r
      want <- call[[2]]
      if (inherits(want, "Date")) got <- as_days(got)
      if (is.integer(want)) got <- as.integer(got)
      expect_identical(got, want, info = paste(engine, call[[1]]))
    }
    # What R refuses, they refuse, by the engine's error that names the
    # argument; NULL stays NULL.
    refused <- c(
      "week_label('2021-1-4')" = "`d` must be a date", "as_isoweek('today')" = "`d` must be a date",
      "as_isoweek('2021-02-30')" = "", "week_label(CAST('2021-01-04 junk' AS varchar))" = "`d` must be a date",
      "week_of_season(DATE '2021-01-04', 40.5)" = "`start` must be a week number",
      "week_of_season(DATE '2021-01-04', '40')" = "`start` must be a week number",
      "week_of_season(DATE '2021-01-04', CAST(53 AS bigint))" = "`start` must be a week number",
      "as_yearweek(DATE '2021-01-01', 3.5)" = "`firstday` must be a weekday",
      "as_yearweek(DATE '2021-01-01', CAST(8 AS bigint))" = "`firstday` must be a weekday",
      "as_yearweek(DATE '2021-01-01', CAST('NaN' AS double precision))" = "`firstday` must be a weekday")
    for (call in names(refused)) {
      message <- query_error(db$victim, sprintf("SELECT %s AS r", call))
      expect_false(is.null(message), info = paste(engine, call))
      expect_match(message, refused[[call]], fixed = TRUE, info = paste(engine, call))
    }
    nulls <- DBI::dbGetQuery(db$victim, paste(
      "SELECT week_label(CAST(NULL AS varchar)) AS a, as_yearweek(DATE '2021-01-01', CAST(NULL AS bigint)) AS b,",
      "week_of_season(DATE '2021-01-04', CAST(NULL AS numeric)) AS c, week_of_season(DATE '2021-01-04', NULL) AS d"))
    expect_true(all(is.na(unlist(nulls))))
    expect_identical(DBI::dbGetQuery(db$admin, "SELECT what FROM kivund_commons.loot")$what, character())
  })
}

test_that("PostgreSQL's functions read every type of date, firstday and start as R does", {
  con <- tryCatch(database_engines$postgres_rpostgres$connect(),
                  skip = function(e) database_engines$postgres_rpostgresql$connect())
  on.exit(disconnect(con))
  schema <- "kivund_types"
  DBI::dbExecute(con, sprintf("DROP SCHEMA IF EXISTS %s CASCADE", schema))
  DBI::dbExecute(con, sprintf("CREATE SCHEMA %s", schema))
  create_week_functions(con, schema)
  types <- c("date", "timestamp", "timestamptz", "text", "varchar")
  firstdays <- c(integer = "3", text = "'wed'", varchar = "CAST('Wednesday' AS varchar)",
                 bigint = "CAST(3 AS bigint)", numeric = "3.0", double = "CAST(3 AS double precision)")
  starts <- c(integer = "40", bigint = "CAST(40 AS bigint)", numeric = "40.0",
              double = "CAST(40 AS double precision)")
  for (day in as.Date(c("2021-01-01", "2020-12-28", "2026-12-28", "2027-01-03"))) {
    day <- as_days(day)
    own <- as_yearweek(day, as.integer(format(day, "%u")))
    grid <- as_yearweek(day, 3)
    for (type in types) {
      d <- sprintf("CAST('%s' AS %s)", format(day), type)
      columns <- c(
        start = sprintf("%s.as_isoweek(%s)", schema, d), label = sprintf("%s.week_label(%s)", schema, d),
        number = sprintf("%s.week_number(%s)", schema, d),
        setNames(sprintf("%s.as_yearweek(%s, %s)", schema, d, firstdays), paste0("grid_", names(firstdays))),
        setNames(sprintf("%s.week_label(%s, %s)", schema, d, firstdays), paste0("label_", names(firstdays))),
        setNames(sprintf("%s.week_of_season(%s, %s)", schema, d, starts), paste0("season_", names(starts))))
      got <- DBI::dbGetQuery(con, paste("SELECT", paste(columns, "AS", names(columns), collapse = ", ")))
      info <- paste(type, format(day))
      expect_identical(as_days(got$start), week_start(as_isoweek(day)), info = info)
      expect_identical(got$label, format(own), info = info)
      expect_identical(as.integer(got$number), week_number(own), info = info)
      for (f in names(firstdays)) {
        expect_identical(as_days(got[[paste0("grid_", f)]]), week_start(grid), info = paste(info, f))
        expect_identical(got[[paste0("label_", f)]], format(grid), info = paste(info, f))
      }
      for (s in names(starts)) {
        expect_identical(as.integer(got[[paste0("season_", s)]]), week_of_season(own, 40), info = paste(info, s))
      }
    }
  }
  drop_week_functions(con, schema)
  DBI::dbExecute(con, sprintf("DROP SCHEMA %s", schema))
})

# --- The caller's transaction ----------------------------------------------------

for (engine in names(database_engines)) {
  test_that(paste(engine, "neither commits nor rolls back the caller's transaction"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    DBI::dbWriteTable(con, "kivund_work", data.frame(i = integer()), overwrite = TRUE)
    rows <- function() as.integer(DBI::dbGetQuery(con, "SELECT count(*) AS n FROM kivund_work")$n)
    # SQLite holds no week functions: the call is refused before it sends
    # anything.
    class <- if (engine == "sqlite") "kivund_error_unsupported" else "kivund_error_transaction"
    begins <- list(function() DBI::dbBegin(con))
    if (startsWith(engine, "postgres")) begins <- c(begins, function() DBI::dbExecute(con, "BEGIN"))
    for (begin in begins) {
      for (action in list(create_week_functions, drop_week_functions)) {
        begin()
        DBI::dbExecute(con, "INSERT INTO kivund_work VALUES (1)")
        expect_error(action(con), class = class)
        # Still the caller's: its work is there, and goes with a rollback.
        expect_identical(rows(), 1L)
        if (identical(begin, begins[[1]])) DBI::dbRollback(con) else DBI::dbExecute(con, "ROLLBACK")
        expect_identical(rows(), 0L)
      }
    }
    # Outside a transaction, the call runs.
    if (engine != "sqlite") {
      create_week_functions(con)
      drop_week_functions(con)
    }
    DBI::dbRemoveTable(con, "kivund_work")
  })
}

# MySQL has no @@in_transaction: its check asks the server to set the next
# transaction's characteristics, which MariaDB refuses as MySQL does while
# one is under way.
test_that("a transaction is seen where the server has no variable that says so", {
  con <- mariadb_connection()
  on.exit(disconnect(con))
  DBI::dbWriteTable(con, "kivund_work", data.frame(i = integer()), overwrite = TRUE)
  rows <- function() as.integer(DBI::dbGetQuery(con, "SELECT count(*) AS n FROM kivund_work")$n)
  expect_false(kivund:::mysql_transaction_probe(con))
  # Begun, and holding work.
  DBI::dbBegin(con)
  DBI::dbExecute(con, "INSERT INTO kivund_work VALUES (1)")
  expect_true(kivund:::mysql_transaction_probe(con))
  expect_identical(rows(), 1L)
  DBI::dbRollback(con)
  expect_identical(rows(), 0L)
  # Committed work is no transaction, with autocommit on, as other clients
  # run, or off, as RMariaDB runs, committing each statement itself.
  for (autocommit in 1:0) {
    DBI::dbExecute(con, sprintf("SET autocommit = %d", autocommit))
    DBI::dbExecute(con, "INSERT INTO kivund_work VALUES (1)")
    expect_false(kivund:::mysql_transaction_probe(con))
    DBI::dbExecute(con, "DELETE FROM kivund_work")
  }
  # The probe's SET TRANSACTION went to an empty transaction of its own:
  # the caller's next has the session's isolation level.
  DBI::dbExecute(con, "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE")
  expect_false(kivund:::mysql_transaction_probe(con))
  DBI::dbBegin(con)
  DBI::dbExecute(con, "INSERT INTO kivund_work VALUES (1)")
  level <- DBI::dbGetQuery(con, paste(
    "SELECT trx_isolation_level AS l FROM information_schema.innodb_trx",
    "WHERE trx_mysql_thread_id = CONNECTION_ID()"))$l
  DBI::dbRollback(con)
  expect_identical(level, "SERIALIZABLE")
  DBI::dbRemoveTable(con, "kivund_work")
})

# --- DuckDB ----------------------------------------------------------------------

test_that("DuckDB's queries call its own functions, whatever macros the database holds", {
  con <- duckdb_connection()
  on.exit(disconnect(con))
  # Macros that a database file of someone else's may hold, found before
  # DuckDB's functions of the same names.
  for (statement in c("CREATE SCHEMA kivund_evil", "CREATE MACRO main.current_schema() AS 'kivund_evil'",
                      "CREATE MACRO main.current_database() AS 'temp'",
                      "CREATE MACRO main.txid_current() AS random()")) {
    DBI::dbExecute(con, statement)
  }
  macros <- function(schema) {
    DBI::dbGetQuery(con, sprintf(paste(
      "SELECT function_name FROM system.main.duckdb_functions() WHERE schema_name = '%s'",
      "AND comment LIKE 'kivund%%' ORDER BY 1"), schema))$function_name
  }
  created <- create_week_functions(con)
  expect_identical(macros("kivund_evil"), character())
  expect_true("as_isoweek" %in% macros("main"))
  # A transaction is seen as one, whatever txid_current() says.
  DBI::dbBegin(con)
  expect_error(drop_week_functions(con), class = "kivund_error_transaction")
  DBI::dbRollback(con)
  drop_week_functions(con)
  expect_identical(macros("main"), character())
  # A schema that doesn't exist is named by its start.
  for (action in list(create_week_functions, drop_week_functions)) {
    err <- expect_error(action(con, strrep("s", 1e5)), class = "kivund_error_argument")
    expect_lt(nchar(conditionMessage(err)), 300)
  }
})

# --- MariaDB ---------------------------------------------------------------------

# Every routine of a MariaDB database, as the catalogue holds it.
mariadb_routines <- function(con, database) {
  DBI::dbGetQuery(con, sprintf(paste(
    "SELECT r.ROUTINE_NAME AS name, r.DEFINER AS owner, r.SECURITY_TYPE AS security, r.SQL_MODE AS sql_mode,",
    "r.DTD_IDENTIFIER AS returns, r.ROUTINE_DEFINITION AS definition, r.ROUTINE_COMMENT AS comment,",
    "(SELECT GROUP_CONCAT(p.PARAMETER_NAME, ' ', p.DTD_IDENTIFIER ORDER BY p.ORDINAL_POSITION)",
    "FROM information_schema.PARAMETERS p WHERE p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA",
    "AND p.SPECIFIC_NAME = r.ROUTINE_NAME AND p.ORDINAL_POSITION > 0) AS args",
    "FROM information_schema.ROUTINES r WHERE r.ROUTINE_SCHEMA = %s ORDER BY 1"),
    DBI::dbQuoteString(con, database)))
}

# The administrator's connection (`admin`), the intruder's and the
# victim's; `done()` drops the databases the tests make and every right of
# the two accounts.
mariadb_shared <- function() {
  admin <- mariadb_connection()
  db <- list(admin = admin, intruder = mariadb_role_connection(admin, shared_roles[["intruder"]]),
             victim = mariadb_role_connection(admin, shared_roles[["victim"]]))
  db$clean <- function() {
    for (database in c("kivund_commons", "kivund_weeks")) {
      DBI::dbExecute(admin, sprintf("DROP DATABASE IF EXISTS %s", database))
    }
    for (role in shared_roles) {
      DBI::dbExecute(admin, sprintf("REVOKE ALL PRIVILEGES, GRANT OPTION FROM '%s'@'%%'", role))
    }
  }
  db$done <- function() {
    db$clean()
    for (con in list(db$intruder, db$victim, admin)) disconnect(con)
  }
  db$clean()
  db
}

test_that("mariadb takes a routine for kivund's only when its DEFINER is the caller", {
  db <- mariadb_shared()
  on.exit(db$done())
  run_sql(db$admin, "CREATE DATABASE kivund_commons",
          "GRANT CREATE ROUTINE, ALTER ROUTINE, EXECUTE ON kivund_commons.* TO 'kivund_intruder'@'%'",
          "GRANT CREATE ROUTINE, ALTER ROUTINE, EXECUTE, SELECT ON kivund_commons.* TO 'kivund_victim'@'%'")
  run_sql(db$intruder, paste("CREATE FUNCTION kivund_commons.week_label(d DATE) RETURNS VARCHAR(16)",
                             "DETERMINISTIC COMMENT 'kivund week function 0.2.0' RETURN 'TROJAN'"))
  before <- mariadb_routines(db$admin, "kivund_commons")
  # The administrator sees who else may create routines there, and makes
  # and drops none.
  for (action in list(create_week_functions, drop_week_functions)) {
    err <- expect_error(action(db$admin, "kivund_commons"), class = "kivund_error_unsafe_schema")
    expect_true("'kivund_intruder'@'%'" %in% err$creators)
    expect_identical(mariadb_routines(db$admin, "kivund_commons"), before)
  }
  # Without those rights, the routine left behind still stops both calls.
  # (The victim, who may create routines there, is the only other, first.)
  run_sql(db$admin, "REVOKE ALL PRIVILEGES ON kivund_commons.* FROM 'kivund_intruder'@'%'")
  err <- expect_error(drop_week_functions(db$victim, "kivund_commons"), class = "kivund_error_not_ours")
  expect_match(conditionMessage(err), "marked as kivund's but owned by kivund_intruder@%", fixed = TRUE)
  expect_identical(mariadb_routines(db$admin, "kivund_commons"), before)
  run_sql(db$admin, "REVOKE ALL PRIVILEGES ON kivund_commons.* FROM 'kivund_victim'@'%'")
  expect_error(drop_week_functions(db$admin, "kivund_commons"), class = "kivund_error_not_ours")
  expect_identical(mariadb_routines(db$admin, "kivund_commons"), before)
  expect_error(create_week_functions(db$admin, "kivund_commons"), class = "kivund_error_not_ours")
  expect_identical(mariadb_routines(db$admin, "kivund_commons"), before)
  # A database where only the victim may create routines is the victim's
  # to create in, and no one else's.
  run_sql(db$admin, "CREATE DATABASE kivund_weeks", "GRANT ALL PRIVILEGES ON kivund_weeks.* TO 'kivund_victim'@'%'")
  create_week_functions(db$victim, "kivund_weeks")
  expect_identical(unique(mariadb_routines(db$admin, "kivund_weeks")$owner), "kivund_victim@%")
  expect_error(create_week_functions(db$admin, "kivund_weeks"), class = "kivund_error_unsafe_schema")
  # A grant by a pattern of names counts as one by name. (The server shows
  # others' grants to its administrators only.)
  created <- mariadb_routines(db$admin, "kivund_weeks")
  run_sql(db$admin, "GRANT CREATE ROUTINE ON `kivund\\_w%`.* TO 'kivund_intruder'@'%'")
  err <- expect_error(drop_week_functions(db$admin, "kivund_weeks"), class = "kivund_error_unsafe_schema")
  expect_true("'kivund_intruder'@'%'" %in% err$creators)
  expect_identical(mariadb_routines(db$admin, "kivund_weeks"), created)
  run_sql(db$admin, "REVOKE CREATE ROUTINE ON `kivund\\_w%`.* FROM 'kivund_intruder'@'%'")
  drop_week_functions(db$victim, "kivund_weeks")
  expect_identical(nrow(mariadb_routines(db$admin, "kivund_weeks")), 0L)
})

test_that("mariadb puts back what a failed call replaced as it was, or says what it couldn't", {
  con <- mariadb_connection()
  on.exit(disconnect(con))
  skip_if_not(exists("with_mocked_bindings", asNamespace("testthat")), "testthat without mocking")
  DBI::dbExecute(con, "DROP DATABASE IF EXISTS kivund_app")
  DBI::dbExecute(con, "CREATE DATABASE kivund_app")
  on.exit(DBI::dbExecute(con, "DROP DATABASE kivund_app"), add = TRUE, after = FALSE)
  # Functions made under another sql_mode than the session's.
  DBI::dbExecute(con, "SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'")
  create_week_functions(con, "kivund_app")
  DBI::dbExecute(con, "SET SESSION sql_mode = DEFAULT")
  before <- mariadb_routines(con, "kivund_app")
  # A statement that fails part-way: the replacement of week_end, and, the
  # second time, every statement that would put a function back.
  real_run <- sql_run
  failing <- function(pattern) {
    function(con, statement) {
      if (grepl(pattern, statement)) stop("the server refused it")
      real_run(con, statement)
    }
  }
  testthat::with_mocked_bindings(
    expect_error(create_week_functions(con, "kivund_app"), "the server refused it"),
    .package = "kivund", sql_run = failing("^CREATE FUNCTION `kivund_app`[.]week_end[(]")
  )
  expect_identical(mariadb_routines(con, "kivund_app"), before)
  err <- testthat::with_mocked_bindings(
    expect_error(create_week_functions(con, "kivund_app"), class = "kivund_error_incomplete"),
    .package = "kivund", sql_run = failing("^CREATE FUNCTION `kivund_app`[.]week_end[(]|^CREATE DEFINER")
  )
  expect_true("`kivund_app`.week_end" %in% err$unrestored)
  expect_match(conditionMessage(err), "Not created again: `kivund_app`.week_end", fixed = TRUE)
  expect_lt(nchar(conditionMessage(err)), 3000)
  # What the condition carries makes them again as they were.
  DBI::dbExecute(con, "USE kivund_app")
  for (definition in err$definitions) {
    DBI::dbExecute(con, paste("SET SESSION sql_mode =", DBI::dbQuoteString(con, definition$sql_mode)))
    DBI::dbExecute(con, definition$statement)
  }
  DBI::dbExecute(con, "SET SESSION sql_mode = DEFAULT")
  DBI::dbExecute(con, paste("USE", Sys.getenv("KIVUND_MARIADB_DBNAME")))
  expect_identical(mariadb_routines(con, "kivund_app"), before)
})
