# kivund's SQL functions called as a dashboard calls them, nested one in
# another, against the same results written with the engine's own date
# functions, side by side in one run, in each engine that holds the
# functions and runs here:
#
#   R_LIBS=<library with kivund> bash tools/with-databases.sh Rscript bench/sql-calls.R [ROWS] [ROUNDS]
#
# 1. Ten rows: a query of three nested calls, bound and run
#    (`dbGetQuery()`, so planning counts: DuckDB expands its macros for
#    every query), against the engine's label, week number and week start
#    (`strftime(d, '%G-W%V')`, `date_trunc('week', d)`...). Median of
#    5 * ROUNDS runs.
# 2. ROWS rows (10 million by default): weekly counts by label and by week
#    start, each against the engine's own label and own week start (the
#    first line of its group), median of ROUNDS runs.
#
# PostgreSQL needs RPostgres or RPostgreSQL and the KIVUND_PG_* variables,
# MariaDB RMariaDB and the KIVUND_MARIADB_* variables; DuckDB runs
# in memory.

args <- commandArgs(trailingOnly = TRUE)
rows <- as.numeric(if (length(args) >= 1) args[[1]] else 1e7)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 3)
suppressPackageStartupMessages({
  library(kivund)
  library(DBI)
})
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))
installed <- function(p) requireNamespace(p, quietly = TRUE)

# Each engine: its own functions for the three results of the nested
# query, and its own label and week start for the counts. A season week
# has no built-in: the engine's week number stands in, with the
# arithmetic of a season that starts at week 40.
engines <- list(
  postgres = list(
    name = "PostgreSQL",
    own = c(label = "to_char(d, 'IYYY-\"W\"IW')",
            season = "(CAST(EXTRACT(WEEK FROM d) AS integer) + 12) % 52 + 1",
            start = "CAST(date_trunc('week', d) AS date)"),
    table = function(con, n) {
      dbExecute(con, "DROP TABLE IF EXISTS kivund_bench")
      dbExecute(con, sprintf(paste("CREATE TABLE kivund_bench AS SELECT DATE '1990-01-01' +",
                                   "(random() * 14609)::integer AS d FROM generate_series(1, %.0f)"), n))
      dbExecute(con, "VACUUM ANALYZE kivund_bench")
    }
  ),
  duckdb = list(
    name = "DuckDB",
    own = c(label = "strftime(d, '%G-W%V')", season = "(week(d) + 12) % 52 + 1",
            start = "CAST(date_trunc('week', d) AS DATE)"),
    table = function(con, n) {
      dbExecute(con, sprintf(paste("CREATE OR REPLACE TABLE kivund_bench AS SELECT DATE '1990-01-01' +",
                                   "CAST(floor(random() * 14610) AS INTEGER) AS d FROM range(%.0f)"), n))
    }
  ),
  mariadb = list(
    name = "MariaDB",
    own = c(label = "DATE_FORMAT(d, '%x-W%v')", season = "(WEEK(d, 3) + 12) % 52 + 1",
            start = "DATE_SUB(d, INTERVAL WEEKDAY(d) DAY)"),
    table = function(con, n) {
      dbExecute(con, "DROP TABLE IF EXISTS kivund_bench")
      # seq_1_to_N: MariaDB's Sequence engine.
      dbExecute(con, sprintf(paste("CREATE TABLE kivund_bench ENGINE = InnoDB AS SELECT",
                                   "DATE_ADD(DATE '1990-01-01', INTERVAL FLOOR(RAND() * 14610) DAY) AS d",
                                   "FROM seq_1_to_%.0f"), n))
    }
  )
)

connect <- function(engine) {
  switch(engine,
    postgres = if (nzchar(Sys.getenv("KIVUND_PG_HOST")) && (installed("RPostgres") || installed("RPostgreSQL"))) {
      dbConnect(if (installed("RPostgres")) RPostgres::Postgres() else RPostgreSQL::PostgreSQL(),
                host = Sys.getenv("KIVUND_PG_HOST"), port = Sys.getenv("KIVUND_PG_PORT"),
                user = Sys.getenv("KIVUND_PG_USER"), password = Sys.getenv("KIVUND_PG_PASSWORD"),
                dbname = Sys.getenv("KIVUND_PG_DBNAME"))
    },
    duckdb = if (installed("duckdb")) {
      dbConnect(if ("shared_home" %in% names(formals(duckdb::duckdb)))
        duckdb::duckdb(shared_home = FALSE) else duckdb::duckdb())
    },
    mariadb = if (nzchar(Sys.getenv("KIVUND_MARIADB_HOST")) && installed("RMariaDB")) {
      dbConnect(RMariaDB::MariaDB(), host = Sys.getenv("KIVUND_MARIADB_HOST"),
                port = as.integer(Sys.getenv("KIVUND_MARIADB_PORT")),
                user = Sys.getenv("KIVUND_MARIADB_USER"),
                password = Sys.getenv("KIVUND_MARIADB_PASSWORD"),
                dbname = Sys.getenv("KIVUND_MARIADB_DBNAME"))
    })
}

# The nested calls a dashboard makes: a label, a season week and a week's
# last day, each of a week computed in the same call.
nested <- c(label = "week_label(as_isoweek(d))", season = "week_of_season(as_epiweek(d), 40)",
            end = "week_end(as_yearweek(d, 'wed'))")
select <- function(expressions, table) {
  sprintf("SELECT %s FROM %s", paste(sprintf("%s AS %s", expressions, names(expressions)),
                                     collapse = ", "), table)
}
count_by <- function(expression) {
  sprintf("SELECT %s AS week, count(*) AS n FROM kivund_bench GROUP BY 1", expression)
}
query_fns <- function(con, queries) lapply(queries, function(q) function() dbGetQuery(con, q))

small <- list()
large <- list()
for (engine in names(engines)) {
  e <- engines[[engine]]
  con <- connect(engine)
  if (is.null(con)) next
  create_week_functions(con)
  e$table(con, 10)
  queries <- c(own = select(e$own, "kivund_bench"), kivund = select(nested, "kivund_bench"),
               setNames(vapply(names(nested), function(n) select(nested[n], "kivund_bench"), ""),
                        paste0("kivund_", names(nested))))
  ms <- time_rounds(query_fns(con, queries), 5L * rounds) * 1e3
  small[[engine]] <- data.frame(engine = e$name, query = names(queries), ms = round(ms, 1),
                                ratio_to_own = round(ms / ms[["own"]], 2))
  e$table(con, rows)
  labels <- c(own_label = count_by(e$own[["label"]]),
              week_label_iso = count_by("week_label(as_isoweek(d))"),
              week_label_epi = count_by("week_label(as_epiweek(d))"),
              week_label_grid = if (engine != "mariadb") count_by("week_label(d, 3)"))
  starts <- c(own_start = count_by(e$own[["start"]]),
              as_isoweek = count_by("as_isoweek(d)"), as_epiweek = count_by("as_epiweek(d)"),
              as_yearweek_wed = count_by("as_yearweek(d, 'wed')"))
  for (group in list(labels, starts)) {
    s <- time_rounds(query_fns(con, group), rounds) * 1e3
    large[[length(large) + 1L]] <- data.frame(engine = e$name, query = names(group), ms = round(s),
                                              ratio_to_own = round(s / s[[1]], 2))
  }
  dbExecute(con, "DROP TABLE kivund_bench")
  drop_week_functions(con)
  if (engine == "duckdb") dbDisconnect(con, shutdown = TRUE) else dbDisconnect(con)
}

cat(sprintf("10 rows, bound and run, median of %d runs; ratio to the engine's own functions\n", 5L * rounds))
cat("kivund: ", select(nested, "t"), "\n\n", sep = "")
print(do.call(rbind, small), row.names = FALSE)
cat(sprintf("\n%.0f rows counted by week, median of %d runs; ratio to the engine's own label or week start\n\n",
            rows, rounds))
print(do.call(rbind, large), row.names = FALSE)
