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
#' every kind of week, in kivund's tests, and PostgreSQL, DuckDB and SQLite
#' on the turns of years from 4713 BC on, as far as their dates reach; for
#' the others the SQL is evaluated in R as their manuals define its
#' functions. Connections of engines whose
#' date arithmetic is none of these (Oracle, Hive, Impala, Teradata, Access)
#' are refused with an error of class `kivund_error_unsupported`.
#'
#' The column is cast to a date first (`CAST(x AS DATE)`), so timestamp
#' columns give the week of their date: in the session's time zone for
#' PostgreSQL's `timestamptz`, DuckDB's `TIMESTAMPTZ`, MySQL's `TIMESTAMP` and
#' Snowflake's `TIMESTAMP_LTZ`; in UTC for BigQuery's `TIMESTAMP`.
#'
#' SQLite has no date type. Its column is read by each value's storage
#' class: `NULL` gives `NULL`; text is read when its first ten characters
#' are a real date `"YYYY-MM-DD"` and SQLite reads the whole as a date or
#' date-time (`"2021-01-04"`, `"2021-01-04 13:45:00"`,
#' `"2021-01-04T13:45Z"`: the date as written); integers and reals count
#' days from 1970-01-01, as RSQLite writes R's Dates (with or without
#' `extended_types = TRUE`), or seconds with `numbers = "seconds"`, as it
#' writes POSIXct. Any other value is an error of the query (text such as
#' `"2021-02-30"`, `"18628"` or `"04/01/2021"`, which SQLite would roll
#' into March, read as a Julian day or ignore; blobs; numbers beyond
#' SQLite's dates), never another date. Dates are read from 0000-01-01 to
#' 9999-12-24 (SQLite's calendar, less the last week: its date functions
#' take Julian day numbers further back, but misplace days in some years
#' BC). Week starts and ends come back as `"YYYY-MM-DD"` text there
#' (`"-0001-12-27"` for the week of 0000-01-01), and as dates elsewhere.
#'
#' MySQL and MariaDB read the column's own date or date-time type (text
#' and numbers as they cast them: a number 20210104 is 2021-01-04 there,
#' not a count of days), from 0001-01-08 to 9999-12-24; dates outside, whose
#' weeks would leave its calendar, are an error of the query, where its
#' date functions would give `NULL` with only a warning.
#'
#' Labels write the week-year as R does: four digits, with a minus sign
#' before year 0's predecessors (`"-0001-W52"`: ISO 8601 counts 1 BC as year
#' 0, 2 BC as year -1) and a plus sign after 9999 (`"+10000-W01"`), in every
#' dialect that reaches those years. The standard dialect reads the engine's
#' year count from the engine itself, so that engines that have no year 0
#' (PostgreSQL) and those that have one agree. PostgreSQL's infinite dates
#' (`'infinity'`, `'-infinity'`) are an error of the query for every
#' `what`.
#'
#' Years and numbers are integers (BIGINT in MySQL, INT64 in BigQuery,
#' which have no narrower type in expressions). A `NULL` date gives `NULL`
#' for every `what`, in every dialect.
#'
#' The column is a name, and is always quoted as one, by the rules of the
#' dialect (SQL's double quotes, MySQL's and Spark's backticks, SQL Server's
#' brackets, BigQuery's backticks with backslash escapes), written in
#' kivund: the SQL is the same whichever packages are installed. Raw SQL is
#' refused (`DBI::SQL()`, dbplyr's `sql()`, `ident_q()` and `I()`, with an
#' error of class `kivund_error_argument`): no name can change what the
#' query does. An expression belongs in a column first (`dplyr::mutate()`).
#' `firstday` is checked in R and written as a number.
#'
#' @param column The name of a date or timestamp column: text (`"onset"`,
#'   any names it has are dropped), dbplyr's `ident("onset")`, or
#'   `DBI::Id(table = "cases", column = "onset")` for a name qualified by its
#'   table (or schema and table), each part quoted.
#' @param kind `"iso"`, `"epi"` or `"year"`.
#' @param firstday For `kind = "year"`, the first day of the week: 1
#'   (Monday) to 7 (Sunday), or a weekday name (`"Wednesday"`, `"wed"`, in
#'   any case). ISO and epi weeks start on their own day (Monday, Sunday):
#'   another is an error.
#' @param con A DBI connection, real or simulated by dbplyr: it chooses the
#'   dialect. May be omitted when `dialect` is given.
#' @param what `"start"` (the week's first day), `"label"` (`"YYYY-Www"`, as
#'   `format()` in R), `"year"` (the week-year), `"number"` (the week of the
#'   year) or `"end"` (the week's last day).
#' @param dialect `NULL` to read the dialect from `con`, or one of
#'   `"postgres"`, `"duckdb"`, `"sqlite"`, `"mysql"`, `"mssql"`, `"spark"`,
#'   `"bigquery"`, `"snowflake"`, `"standard"`.
#' @param numbers For SQLite, what numbers in the column count from
#'   1970-01-01: `"days"` (R's Dates, as RSQLite writes them) or `"seconds"`
#'   (POSIXct date-times, as RSQLite writes them; their date in UTC). Other
#'   engines have date types: there it is an error to give it.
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
                     what = c("start", "label", "year", "number", "end"), dialect = NULL,
                     numbers = c("days", "seconds")) {
  parts <- column_name_parts(column)
  if (missing(kind)) kind <- "iso"
  if (missing(what)) what <- "start"
  kind <- check_choice(kind, unique(week_kinds$sql_kind), "kind")
  what <- check_choice(what, c("start", "label", "year", "number", "end"), "what")
  week <- sql_week_start(parts, kind, firstday, !missing(firstday), if (missing(con)) NULL else con,
                         dialect, numbers, !missing(numbers))
  as_sql(week_part_expression(week$ops, week$start, what))
}

# The week start of a column (`parts`, its checked name) as SQL, with the
# dialect's operations, for week_sql() and week_season_sql() to read the
# week's parts from: firstday checked against the kind, the dialect read
# from `con` or `dialect`, the column quoted as a name and read as a date.
sql_week_start <- function(parts, kind, firstday, firstday_given, con, dialect, numbers,
                           numbers_given) {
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
  dialect <- sql_dialect(con, dialect)
  quoted <- quote_column_name(parts, dialect)
  numbers <- if (numbers_given) check_choice(numbers, c("days", "seconds"), "numbers") else "days"
  if (numbers_given && dialect != "sqlite") {
    abort_argument(
      bullets("`numbers` is for SQLite, whose columns hold dates as text or numbers.",
              i = sprintf("The %s dialect reads the column's own date or timestamp type.", dialect)),
      "numbers"
    )
  }
  ops <- sql_ops(dialect)
  date <- if (dialect == "sqlite") sqlite_date(quoted, numbers) else ops$date(quoted)
  list(ops = ops, start = ops$start(date, as.character(firstday)))
}

# The parts of a column's name, from text ("onset"), dbplyr's ident("onset")
# or DBI::Id(table = "cases", column = "onset"): plain text, without names.
# Raw SQL (DBI's SQL(), dbplyr's sql() and ident_q(), I()) is refused: a
# name goes into the SQL quoted, always, so that no name can change what
# the query does.
column_name_parts <- function(column) {
  fix <- paste("Give the column's name as text (\"onset\"), dbplyr::ident(\"onset\"), or",
               "DBI::Id(table = \"cases\", column = \"onset\") to name its table too.")
  if (inherits(column, c("SQL", "sql", "ident_q", "AsIs"))) {
    abort_argument(
      bullets("`column` must be the name of a column, not raw SQL.",
              x = sprintf("It is %s, which would be spliced into the query unquoted.",
                          describe_class(column)),
              i = fix,
              i = "For an expression, compute it in a column first (dplyr::mutate())."),
      "column"
    )
  }
  if (isS4(column) && methods::is(column, "Id") || inherits(column, "Id")) {
    parts <- id_parts(column)
    ok <- length(parts) >= 1L && length(parts) <= 4L
  } else if (is.character(column) && (!is.object(column) || identical(class(column), c("ident", "character")))) {
    parts <- column
    ok <- length(parts) == 1L
  } else {
    parts <- NULL
    ok <- FALSE
  }
  if (!ok || !is.character(parts) || anyNA(parts) || !all(nzchar(parts))) {
    abort_argument(
      bullets(sprintf("`column` must be the name of one date column, not %s.", describe_value(column)),
              i = fix),
      "column"
    )
  }
  unname(as.character(parts))
}

# The components of a DBI::Id(): a slot in the DBI versions that make it an
# S4 object, a list element where it is a list.
id_parts <- function(id) {
  parts <- if (isS4(id)) tryCatch(methods::slot(id, "name"), error = function(e) NULL)
           else unclass(id)[["name"]]
  if (is.list(parts)) parts <- unlist(parts)
  parts
}

# A name as SQL: each part quoted as an identifier, joined by dots. The
# quoting is the dialect's own, written in kivund (sql_dialect_table), so
# that the SQL is the same whatever packages are installed and whatever a
# simulated connection would do (dbplyr's quote with backticks whatever
# engine they stand for); the standard dialect quotes as standard SQL does.
quote_column_name <- function(parts, dialect) {
  paste(vapply(parts, sql_dialect_table[[dialect]]$quote, "", USE.NAMES = FALSE), collapse = ".")
}

#' Seasons of weeks as SQL expressions
#'
#' `week_season_sql()` writes the season parts of the week of a date column
#' as a SQL expression, as [week_sql()] writes the week's other parts: the
#' year its season starts in (`what = "season"`, [week_season_year()] in R)
#' or its place in that season (`what = "week"`, [week_of_season()]). A
#' dashboard that counts by season inside the database then agrees with R.
#' Group by the season's year and name it in R, where
#' `week_season()` writes "2026/27". Where [create_week_functions()] has put
#' kivund's functions in the database, `week_season_year(week, start)` and
#' `week_of_season(week, start)` give the same parts of a week start.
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
  # The column, the kind and its firstday (given or not), and the dialect
  # are checked as week_sql() checks them.
  parts <- column_name_parts(column)
  kind <- check_choice(if (missing(kind)) "iso" else kind, unique(week_kinds$sql_kind), "kind")
  week <- sql_week_start(parts, kind, firstday, !missing(firstday), if (missing(con)) NULL else con,
                         dialect, NULL, FALSE)
  as_sql(season_part_expression(week$ops, week$start, what, as.character(start)))
}
