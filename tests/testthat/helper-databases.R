# Connections to the databases the SQL tests run against: a PostgreSQL
# server named by the KIVUND_PG_* variables (tools/with-postgres.sh starts
# one), and an in-memory DuckDB.

# The sanitizer run sets KIVUND_SKIP_DATABASES: the database drivers are not
# built with the sanitizers, and the SQL has no native code of kivund's.
skip_databases <- function() {
  if (nzchar(Sys.getenv("KIVUND_SKIP_DATABASES"))) testthat::skip("databases skipped in this run")
}

postgres_connection <- function() {
  skip_databases()
  if (!nzchar(Sys.getenv("KIVUND_PG_HOST"))) {
    testthat::skip("no PostgreSQL server: run the tests through tools/with-postgres.sh")
  }
  testthat::skip_if_not_installed("RPostgreSQL")
  DBI::dbConnect(RPostgreSQL::PostgreSQL(), host = Sys.getenv("KIVUND_PG_HOST"),
                 port = Sys.getenv("KIVUND_PG_PORT"), user = Sys.getenv("KIVUND_PG_USER"),
                 password = Sys.getenv("KIVUND_PG_PASSWORD"),
                 dbname = Sys.getenv("KIVUND_PG_DBNAME"))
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

disconnect <- function(con) {
  if (inherits(con, "duckdb_connection")) DBI::dbDisconnect(con, shutdown = TRUE)
  else DBI::dbDisconnect(con)
}

# Day numbers (days since 1970-01-01) as SQL dates, whatever the driver does
# with R Dates far from today.
sql_day <- function(day) sprintf("(DATE '1970-01-01' + %d)", as.integer(day))
