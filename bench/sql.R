# Weekly counts of 10 million rows computed inside each database that runs
# here: kivund's weeks (the functions of create_week_functions(), and the
# expressions of week_sql()) against the engine's own week truncation, on
# the same table, timed side by side in one run.
#
#   bash tools/with-postgres.sh bash tools/with-mariadb.sh Rscript bench/sql.R [ROWS] [ROUNDS]
#
# The engines' own weeks: date_trunc('week', d) in PostgreSQL and DuckDB;
# in MariaDB, DATE_SUB(d, INTERVAL WEEKDAY(d) DAY), the week start its
# manual gives (it has no date_trunc; YEARWEEK(d, 3) is timed too). SQLite
# has no week function at all: its own idiom, date(d, 'weekday 0', '-6 days'),
# stands in. Each engine runs when its driver (and server) is there:
# RPostgres or RPostgreSQL with the KIVUND_PG_* variables, duckdb, RSQLite,
# RMariaDB with the KIVUND_MARIADB_* variables.

args <- commandArgs(trailingOnly = TRUE)
rows <- as.numeric(if (length(args) >= 1) args[[1]] else 1e7)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 5)
suppressPackageStartupMessages({
  library(kivund)
  library(DBI)
})
installed <- function(p) requireNamespace(p, quietly = TRUE)

time_query <- function(con, sql) {
  start <- Sys.time()
  result <- dbGetQuery(con, sql)
  list(seconds = as.double(Sys.time() - start, units = "secs"), rows = nrow(result))
}

# Each query is run once to warm the caches, then `rounds` times in a
# shuffled order; the median time of each is compared with the first
# query's, the engine's own.
compare <- function(con, engine, queries) {
  times <- matrix(NA_real_, rounds, length(queries), dimnames = list(NULL, names(queries)))
  groups <- integer(length(queries))
  for (q in queries) dbGetQuery(con, q)
  for (r in seq_len(rounds)) {
    for (name in sample(names(queries))) {
      out <- time_query(con, queries[[name]])
      times[r, name] <- out$seconds
      groups[match(name, names(queries))] <- out$rows
    }
  }
  med <- apply(times, 2, median)
  data.frame(engine = engine, query = names(queries), weeks = groups,
             median_ms = round(med * 1e3, 1), ratio_to_own = round(med / med[[1]], 2))
}

count_by <- function(expression, table = "cases") {
  sprintf("SELECT %s AS week, count(*) AS n FROM %s GROUP BY 1", expression, table)
}

# The queries of an engine: its own week first, then kivund's.
kivund_queries <- function(con, own, functions = TRUE) {
  splice <- function(kind, what = "start", firstday = 1) {
    count_by(week_sql("onset", kind, firstday, con = con, what = what))
  }
  c(own,
    if (functions) c(
      as_isoweek = count_by("as_isoweek(onset)"),
      as_epiweek = count_by("as_epiweek(onset)"),
      as_yearweek_3 = count_by("as_yearweek(onset, 3)"),
      as_yearweek_wed = count_by("as_yearweek(onset, 'wed')"),
      label = count_by("week_label(as_epiweek(onset))")
    ),
    week_sql_iso = splice("iso"),
    week_sql_year_wed = splice("year", firstday = "wed"),
    week_sql_label = splice("epi", "label"))
}

results <- list()

if (nzchar(Sys.getenv("KIVUND_PG_HOST")) && (installed("RPostgres") || installed("RPostgreSQL"))) {
  driver <- if (installed("RPostgres")) RPostgres::Postgres() else RPostgreSQL::PostgreSQL()
  con <- dbConnect(driver, host = Sys.getenv("KIVUND_PG_HOST"), port = Sys.getenv("KIVUND_PG_PORT"),
                   user = Sys.getenv("KIVUND_PG_USER"), password = Sys.getenv("KIVUND_PG_PASSWORD"),
                   dbname = Sys.getenv("KIVUND_PG_DBNAME"))
  dbExecute(con, "DROP TABLE IF EXISTS cases")
  dbExecute(con, sprintf(paste("CREATE TABLE cases AS SELECT DATE '1990-01-01' +",
                               "(random() * 14609)::integer AS onset",
                               "FROM generate_series(1, %.0f)"), rows))
  dbExecute(con, "VACUUM ANALYZE cases")
  create_week_functions(con)
  results$postgres <- compare(con, "PostgreSQL",
                              kivund_queries(con, c(date_trunc = count_by("date_trunc('week', onset)"))))
  dbExecute(con, "DROP TABLE cases")
  drop_week_functions(con)
  dbDisconnect(con)
}

if (installed("duckdb")) {
  con <- dbConnect(if ("shared_home" %in% names(formals(duckdb::duckdb)))
    duckdb::duckdb(shared_home = FALSE) else duckdb::duckdb())
  dbExecute(con, sprintf(paste("CREATE TABLE cases AS SELECT DATE '1990-01-01' +",
                               "CAST(floor(random() * 14610) AS INTEGER) AS onset",
                               "FROM range(%.0f)"), rows))
  create_week_functions(con)
  results$duckdb <- compare(con, "DuckDB",
                            kivund_queries(con, c(date_trunc = count_by("date_trunc('week', onset)"))))
  dbDisconnect(con, shutdown = TRUE)
}

if (installed("RSQLite")) {
  con <- dbConnect(RSQLite::SQLite(), ":memory:")
  # Dates as SQLite keeps them: "YYYY-MM-DD" text.
  dbExecute(con, sprintf(paste(
    "CREATE TABLE cases AS WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i LIMIT %.0f)",
    "SELECT date('1990-01-01', '+' || (abs(random()) %% 14610) || ' days') AS onset FROM i"), rows))
  results$sqlite <- compare(con, "SQLite", kivund_queries(
    con, c(weekday_idiom = count_by("date(onset, 'weekday 0', '-6 days')")), functions = FALSE))
  dbDisconnect(con)
}

if (nzchar(Sys.getenv("KIVUND_MARIADB_HOST")) && installed("RMariaDB")) {
  con <- dbConnect(RMariaDB::MariaDB(), host = Sys.getenv("KIVUND_MARIADB_HOST"),
                   port = as.integer(Sys.getenv("KIVUND_MARIADB_PORT")),
                   user = Sys.getenv("KIVUND_MARIADB_USER"),
                   password = Sys.getenv("KIVUND_MARIADB_PASSWORD"),
                   dbname = Sys.getenv("KIVUND_MARIADB_DBNAME"))
  dbExecute(con, "DROP TABLE IF EXISTS cases")
  # seq_1_to_N: MariaDB's Sequence engine.
  dbExecute(con, sprintf(paste("CREATE TABLE cases ENGINE = InnoDB AS SELECT",
                               "DATE_ADD(DATE '1990-01-01', INTERVAL FLOOR(RAND() * 14610) DAY) AS onset",
                               "FROM seq_1_to_%.0f"), rows))
  create_week_functions(con)
  # MariaDB interprets stored functions, at a few microseconds a call: on
  # more than a million rows they are left out, and timed on a smaller run.
  results$mariadb <- compare(con, "MariaDB", kivund_queries(con, c(
    weekday_start = count_by("DATE_SUB(onset, INTERVAL WEEKDAY(onset) DAY)"),
    yearweek_3 = count_by("YEARWEEK(onset, 3)")), functions = rows <= 1e6))
  dbExecute(con, "DROP TABLE cases")
  drop_week_functions(con)
  dbDisconnect(con)
}

cat(sprintf(paste("%.0f rows, %d rounds, median per query; ratio to the engine's own week",
                  "(first line of each engine) in the same run\n\n"), rows, rounds))
print(do.call(rbind, results), row.names = FALSE)
