#' Weeks as SQL expressions, for any engine
#'
#' `week_sql()` writes the week of a date column as a SQL expression in the
#' engine's own date arithmetic, to splice into a dbplyr pipeline with `!!`
#' where no functions can be created (read-only access, warehouses, Spark):
#' the week's first day, its `"YYYY-Www"` label, its week-year, its number,
#' or its last day. Each gives the week that holds the date, on the grid of
#' `kind` (and `firstday`), exactly as the R functions of the same names do.
#'
#' The dialect is chosen from the class of `con`: DBI drivers' connections,
#' odbc's (which take the name of the database they reach) and dbplyr's
#' simulated ones. `dialect` names it outright, for connections whose class
#' doesn't say (BigQuery through other drivers, say) or to write SQL without
#' a connection. The dialects:
#'
#' | `dialect` | engines | week start written with | tested |
#' |---|---|---|---|
#' | `"postgres"` | PostgreSQL (RPostgres, RPostgreSQL), Redshift | `date - date`, `date - integer` | run |
#' | `"duckdb"` | DuckDB | the same, with `//` | run |
#' | `"sqlite"` | SQLite (RSQLite) | `date(d, 'weekday N', '-6 days')` | run |
#' | `"mysql"` | MariaDB, MySQL (RMariaDB, RMySQL) | `DATE_SUB()`, `WEEKDAY()` | run (MariaDB) |
#' | `"mssql"` | SQL Server, Azure SQL | `DATEADD()`, `DATEDIFF()` | generated only |
#' | `"spark"` | Spark SQL, Databricks (sparklyr, odbc) | `date_sub()`, `dayofweek()` | generated only |
#' | `"bigquery"` | BigQuery (bigrquery) | `DATE_SUB()`, `EXTRACT(DAYOFWEEK)` | generated only |
#' | `"snowflake"` | Snowflake | `DATEADD()`, `DAYOFWEEKISO()` | generated only |
#' | `"standard"` | any other DBI connection | `date - date`, `date - integer`, `EXTRACT(YEAR)`, `EXTRACT(DOY)`, `lpad()`, `||` | run (in PostgreSQL and DuckDB) |
#'
#' "Run" engines are checked against R on every day of 1900 to 2100, for
#' every kind of week, in kivund's tests; for the others the SQL is checked as
#' text through dbplyr's simulated connections. Connections of engines whose
#' date arithmetic is none of these (Oracle, Hive, Impala, Teradata, Access)
#' are refused with an error of class `kivund_error_unsupported`.
#'
#' The column is cast to a date first (`CAST(x AS DATE)`), so timestamp
#' columns give the week of their date: in the session's time zone for
#' PostgreSQL's `timestamptz`, DuckDB's `TIMESTAMPTZ`, MySQL's `TIMESTAMP` and
#' Snowflake's `TIMESTAMP_LTZ`; in UTC for BigQuery's `TIMESTAMP`. In SQLite
#' the column holds text dates (`"YYYY-MM-DD"`, with or without a time) or,
#' as RSQLite writes R Dates, numbers of days since 1970-01-01; week starts
#' and ends come back as `"YYYY-MM-DD"` text there, and as dates elsewhere.
#' Years and numbers are integers (BIGINT in MySQL, INT64 in BigQuery,
#' which have no narrower type in expressions). A `NULL` date gives `NULL`
#' for every `what`, in every dialect.
#'
#' The column name is quoted by the connection (by dbplyr's escaping where
#' dbplyr is installed, else by `DBI::dbQuoteIdentifier()`), or, without a
#' connection, by the rules of `dialect`; `firstday` is checked in R and
#' written as a number.
#'
#' @param column The name of a date or timestamp column.
#' @param kind `"iso"`, `"epi"` or `"year"`.
#' @param firstday For `kind = "year"`, the first day of the week: 1
#'   (Monday) to 7 (Sunday), or a weekday name (`"Wednesday"`, `"wed"`, in
#'   any case). ISO and epi weeks start on their own day (Monday, Sunday):
#'   another is an error.
#' @param con A DBI connection, real or simulated by dbplyr: it chooses the
#'   dialect and quotes the column. May be omitted when `dialect` is given.
#' @param what `"start"` (the week's first day), `"label"` (`"YYYY-Www"`, as
#'   `format()` in R), `"year"` (the week-year), `"number"` (the week of the
#'   year) or `"end"` (the week's last day).
#' @param dialect `NULL` to read the dialect from `con`, or one of
#'   `"postgres"`, `"duckdb"`, `"sqlite"`, `"mysql"`, `"mssql"`, `"spark"`,
#'   `"bigquery"`, `"snowflake"`, `"standard"`.
#' @return A SQL expression: of class `sql` (dbplyr's) where dbplyr is
#'   installed, `SQL` (DBI's) otherwise.
#' @seealso [create_week_functions()] for functions inside PostgreSQL, DuckDB,
#'   MariaDB and MySQL.
#' @examplesIf requireNamespace("DBI", quietly = TRUE) && requireNamespace("dbplyr", quietly = TRUE)
#' week_sql("onset", "epi", con = dbplyr::simulate_mssql())
#' week_sql("onset", "year", firstday = "wed", what = "label", dialect = "bigquery")
#' @examplesIf requireNamespace("RSQLite", quietly = TRUE) && requireNamespace("dplyr", quietly = TRUE) && requireNamespace("dbplyr", quietly = TRUE)
#' library(dplyr, warn.conflicts = FALSE)
#' con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
#' DBI::dbWriteTable(con, "cases", data.frame(onset = c("2020-12-31", "2021-01-04")))
#' tbl(con, "cases") %>%
#'   mutate(week = !!week_sql("onset", "iso", con = con),
#'          label = !!week_sql("onset", "iso", con = con, what = "label")) %>%
#'   collect()
#' DBI::dbDisconnect(con)
#' @export
week_sql <- function(column, kind = c("iso", "epi", "year"), firstday = 1L, con,
                     what = c("start", "label", "year", "number", "end"), dialect = NULL) {
  if (!is.character(column) || length(column) != 1L || is.na(column) || !nzchar(column)) {
    abort_argument(sprintf("`column` must be the name of one date column, not %s.",
                           describe_value(column)), "column")
  }
  if (missing(kind)) kind <- "iso"
  if (missing(what)) what <- "start"
  firstday_given <- !missing(firstday)
  kind <- check_choice(kind, unique(week_kinds$sql_kind), "kind")
  what <- check_choice(what, c("start", "label", "year", "number", "end"), "what")
  # Checked whatever the kind, so that a wrong firstday is never ignored.
  firstday <- check_firstday(firstday)
  fixed <- fixed_firstday(week_kinds$type[match(kind, week_kinds$sql_kind)])
  if (!is.null(fixed)) {
    # ISO and epi weeks start on their own day: another is another kind.
    if (firstday_given && firstday != fixed) {
      abort_argument(
        bullets(sprintf("`firstday` can't be %s for %s weeks, which start on %s.",
                        capitalise(weekday_names[[firstday]]), kind,
                        capitalise(weekday_names[[fixed]])),
                i = "For weeks that start on another day, use kind = \"year\"."),
        "firstday"
      )
    }
    firstday <- fixed
  }
  dialect <- if (missing(con)) sql_dialect(NULL, dialect) else sql_dialect(con, dialect)
  quoted <- if (missing(con)) quote_column(NULL, column, dialect) else quote_column(con, column, dialect)
  ops <- sql_ops(dialect)
  as_sql(week_expression(dialect, ops$date(quoted), as.character(firstday), what))
}

#' Seasons of weeks as SQL expressions
#'
#' `week_season_sql()` writes the season parts of the week of a date column
#' as a SQL expression, as [week_sql()] writes the week's other parts: the
#' year its season starts in (`what = "season"`, [week_season_year()] in R)
#' or its place in that season (`what = "week"`, [week_of_season()]). A
#' dashboard that counts by season inside the database then agrees with R.
#' Group by the season's year and name it in R, where
#' `week_season()` writes "2026/27".
#'
#' @inheritParams week_sql
#' @param what `"season"` (the week-year the week's season starts in) or
#'   `"week"` (the week's place in its season, 1 to 52 or 53).
#' @param start The week number each season starts at, 1 to 52: 40 by
#'   default, as in [week_season()].
#' @return A SQL expression, as [week_sql()] returns; its value is an
#'   integer, `NULL` for a `NULL` date.
#' @seealso [week_season()] for the same seasons in R.
#' @examplesIf requireNamespace("DBI", quietly = TRUE) && requireNamespace("dbplyr", quietly = TRUE)
#' week_season_sql("onset", "epi", what = "week", dialect = "postgres")
#' @examplesIf requireNamespace("RSQLite", quietly = TRUE) && requireNamespace("dplyr", quietly = TRUE) && requireNamespace("dbplyr", quietly = TRUE)
#' library(dplyr, warn.conflicts = FALSE)
#' con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
#' DBI::dbWriteTable(con, "cases", data.frame(onset = c("2026-09-27", "2026-12-28", "2027-01-04")))
#' tbl(con, "cases") %>%
#'   mutate(season = !!week_season_sql("onset", "iso", con = con),
#'          week = !!week_season_sql("onset", "iso", con = con, what = "week")) %>%
#'   collect()
#' DBI::dbDisconnect(con)
#' @export
week_season_sql <- function(column, kind = c("iso", "epi", "year"), firstday = 1L, con,
                            what = c("season", "week"), start = 40L, dialect = NULL) {
  if (missing(what)) what <- "season"
  what <- check_choice(what, c("season", "week"), "what")
  start <- check_start(start)
  # week_sql() checks the column, the kind and its firstday (given or not),
  # and the dialect, and writes the week start the parts are read from.
  args <- list(column = column, kind = if (missing(kind)) "iso" else kind, what = "start",
               dialect = dialect)
  if (!missing(firstday)) args$firstday <- firstday
  if (!missing(con)) args$con <- con
  week_start <- do.call(week_sql, args)
  ops <- sql_ops(if (missing(con)) sql_dialect(NULL, dialect) else sql_dialect(con, dialect))
  as_sql(season_part_expression(ops, as.character(week_start), what, start))
}
