## ----setup, include = FALSE---------------------------------------------------
knitr::opts_chunk$set(collapse = TRUE, comment = "#>")
# Drivers ask the system for its time zone when none is set.
if (!nzchar(Sys.getenv("TZ"))) Sys.setenv(TZ = "UTC")
installed <- function(...) all(vapply(c(...), requireNamespace, TRUE, quietly = TRUE))
# Each part runs when what it needs is there, and only then.
has_dplyr <- installed("dplyr", "dbplyr")
has_duckdb <- installed("duckdb", "DBI") && has_dplyr
has_postgres <- nzchar(Sys.getenv("KIVUND_PG_HOST")) && installed("DBI") &&
  (installed("RPostgres") || installed("RPostgreSQL"))
has_sqlite <- installed("RSQLite", "DBI") && has_dplyr

## ----kivund-------------------------------------------------------------------
library(kivund)

## ----duckdb, eval = has_duckdb, message = FALSE-------------------------------
library(dplyr, warn.conflicts = FALSE)

con <- DBI::dbConnect(duckdb::duckdb(), dbdir = ":memory:")
create_week_functions(con)

set.seed(1)
cases <- data.frame(onset = as.Date("2020-12-01") + sample(0:60, 1000, replace = TRUE))
DBI::dbWriteTable(con, "cases", cases)

## ----duckdb-query, eval = has_duckdb------------------------------------------
weekly <- tbl(con, "cases") %>%
  mutate(week = as_epiweek(onset)) %>%
  count(week) %>%
  filter(week >= as_epiweek(!!as.Date("2020-12-27")))
show_query(weekly)

## ----duckdb-labels, eval = has_duckdb-----------------------------------------
weekly %>% mutate(label = week_label(week)) %>% arrange(week) %>% collect()

## ----duckdb-check, eval = has_duckdb------------------------------------------
counts <- weekly %>% arrange(week) %>% collect()
counts$week <- as_epiweek(counts$week)
in_r <- as_epiweek(cases$onset)
in_r <- table(in_r[in_r >= as_epiweek("2020-W53")])
identical(format(counts$week), names(in_r))
identical(as.integer(counts$n), as.vector(in_r))

## ----parquet, eval = has_duckdb-----------------------------------------------
folder <- file.path(tempfile("linelist-"))
dir.create(folder)
for (part in 1:3) {
  DBI::dbExecute(con, sprintf(paste(
    "COPY (SELECT DATE '2020-01-01' + CAST(floor(random() * 730) AS INTEGER) AS onset",
    "FROM range(100000)) TO '%s' (FORMAT parquet)"),
    file.path(folder, sprintf("part-%d.parquet", part))))
}
parquet <- tbl(con, sql(sprintf("SELECT * FROM read_parquet('%s')",
                                file.path(folder, "*.parquet"))))
by_week <- parquet %>%
  mutate(week = as_isoweek(onset)) %>%
  count(week) %>%
  mutate(label = week_label(week)) %>%
  arrange(week) %>%
  collect()
nrow(by_week)
sum(by_week$n)
head(by_week, 3)

## ----duckdb-close, eval = has_duckdb, include = FALSE-------------------------
DBI::dbDisconnect(con, shutdown = TRUE)
unlink(folder, recursive = TRUE)

## ----postgres, eval = has_postgres--------------------------------------------
driver <- if (requireNamespace("RPostgres", quietly = TRUE)) RPostgres::Postgres() else
  RPostgreSQL::PostgreSQL()
con <- DBI::dbConnect(driver, host = Sys.getenv("KIVUND_PG_HOST"),
                      port = Sys.getenv("KIVUND_PG_PORT"), user = Sys.getenv("KIVUND_PG_USER"),
                      password = Sys.getenv("KIVUND_PG_PASSWORD"),
                      dbname = Sys.getenv("KIVUND_PG_DBNAME"))
invisible(DBI::dbExecute(con, "CREATE SCHEMA IF NOT EXISTS surveillance"))
invisible(create_week_functions(con, schema = "surveillance"))
DBI::dbGetQuery(con, paste(
  "SELECT d, surveillance.week_label(surveillance.as_isoweek(d)) AS iso,",
  "surveillance.week_label(d, 'sun') AS epi,",
  "surveillance.week_label(surveillance.as_yearweek(d, 'wed')) AS wednesday",
  "FROM (VALUES (DATE '2020-12-31'), (DATE '2021-01-04')) AS v(d)"))

## ----postgres-timestamps, eval = has_postgres---------------------------------
invisible(DBI::dbExecute(con, "SET TIME ZONE 'Pacific/Auckland'"))
DBI::dbGetQuery(con, paste(
  "SELECT surveillance.week_label(TIMESTAMPTZ '2021-01-03 12:00:00+00', 1) AS auckland"))
invisible(DBI::dbExecute(con, "SET TIME ZONE 'UTC'"))
DBI::dbGetQuery(con, paste(
  "SELECT surveillance.week_label(TIMESTAMPTZ '2021-01-03 12:00:00+00', 1) AS utc"))

## ----postgres-close, eval = has_postgres, include = FALSE---------------------
drop_week_functions(con, schema = "surveillance")
DBI::dbDisconnect(con)

## ----sqlite, eval = has_sqlite------------------------------------------------
library(dplyr, warn.conflicts = FALSE)
con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
onsets <- data.frame(onset = format(as.Date("2020-12-20") + 0:20))
DBI::dbWriteTable(con, "cases", onsets)
weekly <- tbl(con, "cases") %>%
  mutate(week = !!week_sql("onset", "iso", con = con),
         label = !!week_sql("onset", "iso", con = con, what = "label")) %>%
  count(week, label) %>%
  arrange(week) %>%
  collect()
weekly
# The same weeks as in R:
identical(weekly$label, format(sort(unique(as_isoweek(as.Date(onsets$onset))))))
DBI::dbDisconnect(con)

## ----generated, eval = has_dplyr----------------------------------------------
week_sql("onset", "epi", con = dbplyr::simulate_mssql())
week_sql("onset", "year", firstday = "Wednesday", dialect = "spark")
week_sql("onset", "iso", what = "label", dialect = "bigquery")
week_sql("onset", "iso", what = "year", con = dbplyr::simulate_snowflake())

