## ----setup, include = FALSE---------------------------------------------------
knitr::opts_chunk$set(collapse = TRUE, comment = "#>")
has_duckdb <- requireNamespace("duckdb", quietly = TRUE) &&
  requireNamespace("dbplyr", quietly = TRUE) && requireNamespace("dplyr", quietly = TRUE)
has_postgres <- nzchar(Sys.getenv("KIVUND_PG_HOST")) &&
  requireNamespace("RPostgreSQL", quietly = TRUE) && has_duckdb

## ----eval = has_duckdb, message = FALSE---------------------------------------
library(kivund)
library(dplyr, warn.conflicts = FALSE)

con <- DBI::dbConnect(duckdb::duckdb(), dbdir = ":memory:")
create_week_functions(con)

set.seed(1)
cases <- data.frame(onset = as.Date("2020-12-01") + sample(0:60, 1000, replace = TRUE))
DBI::dbWriteTable(con, "cases", cases)

## ----eval = has_duckdb--------------------------------------------------------
weekly <- tbl(con, "cases") %>%
  mutate(week = as_epiweek(onset)) %>%
  count(week) %>%
  filter(week >= as_epiweek(!!as.Date("2020-12-27")))
show_query(weekly)

## ----eval = has_duckdb--------------------------------------------------------
weekly %>% mutate(label = week_label(week)) %>% arrange(week) %>% collect()

## ----eval = has_duckdb--------------------------------------------------------
counts <- weekly %>% arrange(week) %>% collect()
counts$week <- as_epiweek(counts$week)
head(counts)
identical(counts$week, as_epiweek(cases$onset)[match(counts$week, as_epiweek(cases$onset))])

## ----eval = has_duckdb, include = FALSE---------------------------------------
DBI::dbDisconnect(con, shutdown = TRUE)

## ----eval = has_postgres------------------------------------------------------
con <- DBI::dbConnect(RPostgreSQL::PostgreSQL(), host = Sys.getenv("KIVUND_PG_HOST"),
                      port = Sys.getenv("KIVUND_PG_PORT"), user = Sys.getenv("KIVUND_PG_USER"),
                      password = Sys.getenv("KIVUND_PG_PASSWORD"),
                      dbname = Sys.getenv("KIVUND_PG_DBNAME"))
DBI::dbExecute(con, "CREATE SCHEMA IF NOT EXISTS surveillance")
create_week_functions(con, schema = "surveillance")
DBI::dbGetQuery(con, paste(
  "SELECT surveillance.week_label(surveillance.as_isoweek(d)) AS week",
  "FROM (VALUES (DATE '2020-12-31'), (DATE '2021-01-04')) AS v(d)"))
drop_week_functions(con, schema = "surveillance")
DBI::dbDisconnect(con)

## ----eval = has_duckdb--------------------------------------------------------
week_sql("onset", "epi", con = DBI::ANSI())
week_sql("onset", "year", firstday = "Wednesday", con = DBI::ANSI())

