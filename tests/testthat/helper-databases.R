# Connections to the databases the SQL tests run against: a PostgreSQL
# server named by the KIVUND_PG_* variables (tools/with-postgres.sh starts
# one), reached through RPostgres and through RPostgreSQL; a MariaDB server
# named by the KIVUND_MARIADB_* variables (tools/with-mariadb.sh); an
# in-memory DuckDB; an in-memory SQLite. Each skips, saying why, when its
# server or driver is absent.

# The sanitizer run sets KIVUND_SKIP_DATABASES: the database drivers are not
# built with the sanitizers, and the SQL has no native code of kivund's.
skip_databases <- function() {
  if (nzchar(Sys.getenv("KIVUND_SKIP_DATABASES"))) testthat::skip("databases skipped in this run")
}

postgres_settings <- function() {
  list(host = Sys.getenv("KIVUND_PG_HOST"), port = Sys.getenv("KIVUND_PG_PORT"),
       user = Sys.getenv("KIVUND_PG_USER"), password = Sys.getenv("KIVUND_PG_PASSWORD"),
       dbname = Sys.getenv("KIVUND_PG_DBNAME"))
}

skip_without_postgres <- function() {
  skip_databases()
  if (!nzchar(Sys.getenv("KIVUND_PG_HOST"))) {
    testthat::skip("no PostgreSQL server: run the tests through tools/with-postgres.sh")
  }
}

# RPostgreSQL, the older driver: it turns a failed query into a warning and
# NULL rather than an error.
rpostgresql_connection <- function() {
  skip_without_postgres()
  testthat::skip_if_not_installed("RPostgreSQL")
  do.call(DBI::dbConnect, c(list(RPostgreSQL::PostgreSQL()), postgres_settings()))
}

rpostgres_connection <- function() {
  skip_without_postgres()
  testthat::skip_if_not_installed("RPostgres")
  do.call(DBI::dbConnect, c(list(RPostgres::Postgres()), postgres_settings()))
}

mariadb_connection <- function() {
  skip_databases()
  if (!nzchar(Sys.getenv("KIVUND_MARIADB_HOST"))) {
    testthat::skip("no MariaDB server: run the tests through tools/with-mariadb.sh")
  }
  testthat::skip_if_not_installed("RMariaDB")
  DBI::dbConnect(RMariaDB::MariaDB(), host = Sys.getenv("KIVUND_MARIADB_HOST"),
                 port = as.integer(Sys.getenv("KIVUND_MARIADB_PORT")),
                 user = Sys.getenv("KIVUND_MARIADB_USER"),
                 password = Sys.getenv("KIVUND_MARIADB_PASSWORD"),
                 dbname = Sys.getenv("KIVUND_MARIADB_DBNAME"))
}

duckdb_connection <- function() {
  skip_databases()
  testthat::skip_if_not_installed("duckdb")
  # Newer DuckDBs ask where to keep their files; this connection keeps none.
  driver <- if ("shared_home" %in% names(formals(duckdb::duckdb))) {
    duckdb::duckdb(shared_home = FALSE)
  } else {
    duckdb::duckdb()
  }
  DBI::dbConnect(driver)
}

sqlite_connection <- function() {
  skip_databases()
  testthat::skip_if_not_installed("RSQLite")
  DBI::dbConnect(RSQLite::SQLite(), ":memory:")
}

# The engines, by the name tests report them under. `functions`: whether
# create_week_functions() serves it.
database_engines <- list(
  postgres_rpostgres = list(connect = rpostgres_connection, functions = TRUE),
  postgres_rpostgresql = list(connect = rpostgresql_connection, functions = TRUE),
  duckdb = list(connect = duckdb_connection, functions = TRUE),
  mariadb = list(connect = mariadb_connection, functions = TRUE),
  sqlite = list(connect = sqlite_connection, functions = FALSE)
)
function_engines <- names(database_engines)[vapply(database_engines, `[[`, TRUE, "functions")]

disconnect <- function(con) {
  if (inherits(con, "duckdb_connection")) DBI::dbDisconnect(con, shutdown = TRUE)
  else DBI::dbDisconnect(con)
}

# A failed query: an error from most drivers, a warning and NULL from
# RPostgreSQL, which keeps the server's message for dbGetException().
# Returns the message, or NULL when the query succeeded.
query_error <- function(con, query) {
  failed <- function(cnd) {
    if (inherits(con, "PostgreSQLConnection")) DBI::dbGetException(con)$errorMsg
    else conditionMessage(cnd)
  }
  tryCatch({
    result <- DBI::dbGetQuery(con, query)
    if (is.null(result)) "the query failed" else NULL
  }, error = failed, warning = failed)
}

# Day numbers (days since 1970-01-01) as SQL dates, whatever the driver does
# with R Dates far from today.
sql_day <- function(day) sprintf("(DATE '1970-01-01' + %d)", as.integer(day))

# Dates back from an engine, whatever form its driver gives them in: Dates,
# day numbers, or SQLite's "YYYY-MM-DD" text.
as_days <- function(x) {
  if (is.character(x)) return(as.Date(x))
  structure(as.double(x), class = "Date")
}

# A table `name` of dates in a column `d`, for dbplyr: SQLite keeps them as
# "YYYY-MM-DD" text, the others as their date type.
write_days <- function(con, name, days) {
  frame <- data.frame(d = if (inherits(con, "SQLiteConnection")) format(days) else days)
  DBI::dbWriteTable(con, name, frame, overwrite = TRUE)
  suppressWarnings(dplyr::tbl(con, name))
}

# The same values over many days, with a short message on failure: how
# many days differ and the first of them (a diff of 70,000 values would
# take longer than the test). Numbers are compared as numbers, of the same
# class: whether R keeps a Date's days as integers or doubles changes with
# R's versions, and is no part of a week's meaning.
expect_same_days <- function(got, want, days, info = NULL) {
  same <- if (is.numeric(unclass(got)) && is.numeric(unclass(want))) {
    identical(class(got), class(want)) && identical(as.double(unclass(got)), as.double(unclass(want)))
  } else {
    identical(got, want)
  }
  message <- ""
  if (!same) {
    if (length(got) != length(want)) {
      message <- sprintf("%d values, not %d", length(got), length(want))
    } else {
      differ <- which(is.na(got) != is.na(want) | (!is.na(got) & as.character(got) != as.character(want)))
      first <- if (length(differ)) differ[1] else 1L
      message <- sprintf("%d of %d differ (or differ in type: %s vs %s); first on %s: %s, not %s",
                         length(differ), length(got), typeof(got), typeof(want),
                         format(days[first]), format(got[first]), format(want[first]))
    }
  }
  testthat::expect(same, paste(c(info, message), collapse = ": "))
}

# Roles of a shared database beside the superuser the tests connect as: an
# intruder and a victim, ordinary login roles (in MariaDB, accounts) with
# this run's password, made the first time a test asks and kept for the
# server's life. Each test drops what it made them own.
shared_roles <- c(intruder = "kivund_intruder", victim = "kivund_victim")

# A connection as `role` through the driver of `engine`
# ("postgres_rpostgres" or "postgres_rpostgresql"), made by `admin`, a
# superuser's connection.
postgres_role_connection <- function(admin, engine, role) {
  exists <- DBI::dbGetQuery(admin, sprintf("SELECT count(*) AS n FROM pg_catalog.pg_roles WHERE rolname = %s",
                                           DBI::dbQuoteString(admin, role)))$n
  if (as.integer(exists) == 0L) {
    DBI::dbExecute(admin, sprintf("CREATE ROLE %s LOGIN PASSWORD %s", DBI::dbQuoteIdentifier(admin, role),
                                  DBI::dbQuoteString(admin, Sys.getenv("KIVUND_PG_PASSWORD"))))
  }
  settings <- postgres_settings()
  settings$user <- role
  driver <- if (engine == "postgres_rpostgres") RPostgres::Postgres() else RPostgreSQL::PostgreSQL()
  do.call(DBI::dbConnect, c(list(driver), settings))
}

# A connection as the MariaDB account `role`@'%', made by `admin`, an
# administrator's connection, with no default database.
mariadb_role_connection <- function(admin, role) {
  DBI::dbExecute(admin, sprintf("CREATE USER IF NOT EXISTS %s@'%%' IDENTIFIED BY %s",
                                DBI::dbQuoteString(admin, role),
                                DBI::dbQuoteString(admin, Sys.getenv("KIVUND_MARIADB_PASSWORD"))))
  DBI::dbConnect(RMariaDB::MariaDB(), host = Sys.getenv("KIVUND_MARIADB_HOST"),
                 port = as.integer(Sys.getenv("KIVUND_MARIADB_PORT")), user = role,
                 password = Sys.getenv("KIVUND_MARIADB_PASSWORD"))
}
