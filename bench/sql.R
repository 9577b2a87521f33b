# Weekly counts of 10 million rows computed inside the database: kivund's
# SQL functions against the engine's own date_trunc('week', ...), on the
# same table, side by side.
#
#   bash tools/with-postgres.sh Rscript bench/sql.R [ROWS] [ROUNDS]
#
# Needs kivund, DBI, RPostgreSQL and duckdb on the library path; without a
# PostgreSQL server (KIVUND_PG_* variables) only DuckDB runs.

args <- commandArgs(trailingOnly = TRUE)
rows <- as.numeric(if (length(args) >= 1) args[[1]] else 1e7)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 7)
suppressPackageStartupMessages({
  library(kivund)
  library(DBI)
})

time_query <- function(con, sql) {
  start <- Sys.time()
  result <- dbGetQuery(con, sql)
  list(seconds = as.double(Sys.time() - start, units = "secs"), rows = nrow(result))
}

compare <- function(con, engine, queries) {
  times <- matrix(NA_real_, rounds, length(queries), dimnames = list(NULL, names(queries)))
  groups <- integer(length(queries))
  for (q in queries) dbGetQuery(con, q)  # warm the cache
  for (r in seq_len(rounds)) {
    for (name in sample(names(queries))) {
      out <- time_query(con, queries[[name]])
      times[r, name] <- out$seconds
      groups[match(name, names(queries))] <- out$rows
    }
  }
  med <- apply(times, 2, median)
  data.frame(engine = engine, query = names(queries), groups = groups,
             median_ms = round(med * 1e3, 1), ratio_to_date_trunc = round(med / med[[1]], 2))
}

# Onsets spread over 1990 to 2029.
queries <- c(
  date_trunc = "SELECT date_trunc('week', onset) AS week, count(*) FROM cases GROUP BY 1",
  as_isoweek = "SELECT as_isoweek(onset) AS week, count(*) FROM cases GROUP BY 1",
  as_epiweek = "SELECT as_epiweek(onset) AS week, count(*) FROM cases GROUP BY 1",
  as_yearweek_wed = "SELECT as_yearweek(onset, 3) AS week, count(*) FROM cases GROUP BY 1",
  labels = "SELECT week_label(as_epiweek(onset)) AS week, count(*) FROM cases GROUP BY 1"
)
results <- list()

if (nzchar(Sys.getenv("KIVUND_PG_HOST")) && requireNamespace("RPostgreSQL", quietly = TRUE)) {
  con <- dbConnect(RPostgreSQL::PostgreSQL(), host = Sys.getenv("KIVUND_PG_HOST"),
                   port = Sys.getenv("KIVUND_PG_PORT"), user = Sys.getenv("KIVUND_PG_USER"),
                   password = Sys.getenv("KIVUND_PG_PASSWORD"),
                   dbname = Sys.getenv("KIVUND_PG_DBNAME"))
  dbExecute(con, "DROP TABLE IF EXISTS cases")
  dbExecute(con, sprintf(paste("CREATE TABLE cases AS SELECT DATE '1990-01-01' +",
                               "(random() * 14610)::integer AS onset",
                               "FROM generate_series(1, %.0f)"), rows))
  dbExecute(con, "VACUUM ANALYZE cases")
  create_week_functions(con)
  results$postgres <- compare(con, "PostgreSQL", queries)
  dbExecute(con, "DROP TABLE cases")
  dbDisconnect(con)
}

if (requireNamespace("duckdb", quietly = TRUE)) {
  con <- dbConnect(if ("shared_home" %in% names(formals(duckdb::duckdb)))
    duckdb::duckdb(shared_home = FALSE) else duckdb::duckdb())
  dbExecute(con, sprintf(paste("CREATE TABLE cases AS SELECT DATE '1990-01-01' +",
                               "CAST(floor(random() * 14610) AS INTEGER) AS onset",
                               "FROM range(%.0f)"), rows))
  create_week_functions(con)
  results$duckdb <- compare(con, "DuckDB", queries)
  dbDisconnect(con, shutdown = TRUE)
}

cat(sprintf("%.0f rows, %d rounds, median per query; ratio to date_trunc('week') in the same engine\n\n",
            rows, rounds))
print(do.call(rbind, results), row.names = FALSE)
