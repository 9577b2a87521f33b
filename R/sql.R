#' Weeks inside SQL databases
#'
#' The same weeks and labels as in R, computed where the data are. In SQL a
#' week is its start date, a type every engine groups, joins and sorts.
#'
#' `create_week_functions()` creates, in PostgreSQL (as SQL functions) or
#' DuckDB (as macros), `as_isoweek(date)`, `as_epiweek(date)`,
#' `as_yearweek(date, firstday)`, and on a week start `week_label(date)`,
#' `week_year(date)`, `week_number(date)` and `week_end(date)`: the rules of
#' the R functions of the same names, `NULL` in, `NULL` out. PostgreSQL's
#' functions are marked `IMMUTABLE` and `PARALLEL SAFE` and are plain SQL
#' expressions the planner inlines. Running it again replaces them;
#' `drop_week_functions()` removes them. They are created with the
#' connection's own rights.
#'
#' With the functions in place, dbplyr passes calls to them through
#' unchanged: `mutate(week = as_isoweek(onset))`, `count(week)`,
#' `mutate(label = week_label(week))`. `collect()` brings the week starts
#' back as Dates, and `as_isoweek()` (or `as_epiweek()`, `as_yearweek()` with
#' the same `firstday`) of them gives the week vector exactly.
#'
#' Where functions can't be created (read-only access, other engines),
#' `week_sql()` gives the same week start as a SQL expression to splice into
#' a dbplyr pipeline with `!!`. It uses only date arithmetic (`-` between
#' dates, and a date minus an integer), which PostgreSQL, DuckDB and most
#' engines share; the column name is quoted by the connection, never pasted.
#'
#' @param con A DBI connection: PostgreSQL (RPostgreSQL or RPostgres) or
#'   DuckDB.
#' @param schema A schema to create the functions in, quoted by the
#'   connection; `NULL` for the connection's default.
#' @param column The name of a date column.
#' @param kind `"iso"`, `"epi"` or `"year"`.
#' @inheritParams week-constructors
#' @return `create_week_functions()` and `drop_week_functions()`: the names
#'   of the functions, invisibly. `week_sql()`: a SQL expression.
#' @examplesIf requireNamespace("RPostgreSQL", quietly = TRUE) && nzchar(Sys.getenv("KIVUND_PG_HOST"))
#' con <- DBI::dbConnect(RPostgreSQL::PostgreSQL(), host = Sys.getenv("KIVUND_PG_HOST"),
#'                       port = Sys.getenv("KIVUND_PG_PORT"), user = Sys.getenv("KIVUND_PG_USER"),
#'                       password = Sys.getenv("KIVUND_PG_PASSWORD"),
#'                       dbname = Sys.getenv("KIVUND_PG_DBNAME"))
#' create_week_functions(con)
#' DBI::dbGetQuery(con, "SELECT week_label(as_epiweek(DATE '2021-01-03')) AS week")
#' drop_week_functions(con)
#' DBI::dbDisconnect(con)
#' @examplesIf requireNamespace("DBI", quietly = TRUE)
#' # A week start as SQL, for engines where functions can't be created
#' week_sql("onset", "epi", con = DBI::ANSI())
#' @name week-sql
NULL

week_function_names <- c("as_isoweek", "as_epiweek", "as_yearweek", "week_label", "week_year",
                         "week_number", "week_end")

#' @rdname week-sql
#' @export
create_week_functions <- function(con, schema = NULL) {
  engine <- sql_engine(con)
  prefix <- schema_prefix(con, schema)
  for (name in week_function_names) {
    DBI::dbExecute(con, create_statement(engine, prefix, name))
  }
  invisible(paste0(prefix, week_function_names))
}

#' @rdname week-sql
#' @export
drop_week_functions <- function(con, schema = NULL) {
  engine <- sql_engine(con)
  prefix <- schema_prefix(con, schema)
  for (name in week_function_names) {
    statement <- if (engine == "postgres") {
      sprintf("DROP FUNCTION IF EXISTS %s%s(%s)", prefix, name,
              if (name == "as_yearweek") "date, integer" else "date")
    } else {
      sprintf("DROP MACRO IF EXISTS %s%s", prefix, name)
    }
    DBI::dbExecute(con, statement)
  }
  invisible(paste0(prefix, week_function_names))
}

#' @rdname week-sql
#' @export
week_sql <- function(column, kind = c("iso", "epi", "year"), firstday = 1L, con) {
  kind <- match.arg(kind)
  if (!is.character(column) || length(column) != 1L || is.na(column) || !nzchar(column)) {
    stop("`column` must be the name of one date column.", call. = FALSE)
  }
  if (missing(con)) stop("`con` must be a DBI connection, to quote `column`.", call. = FALSE)
  firstday <- switch(kind, iso = 1L, epi = 7L, year = check_firstday(firstday))
  quoted <- as.character(DBI::dbQuoteIdentifier(con, column))
  expression <- week_start_sql(quoted, as.character(firstday))
  if (requireNamespace("dbplyr", quietly = TRUE)) dbplyr::sql(expression) else DBI::SQL(expression)
}

# --- the SQL ------------------------------------------------------------------

sql_engine <- function(con) {
  if (inherits(con, c("PostgreSQLConnection", "PqConnection"))) return("postgres")
  if (inherits(con, "duckdb_connection")) return("duckdb")
  stop(sprintf(paste("create_week_functions() supports PostgreSQL (RPostgreSQL, RPostgres)",
                     "and DuckDB connections, not %s: on other engines, splice",
                     "week_sql() into the query instead."), describe_class(con)),
       call. = FALSE)
}

schema_prefix <- function(con, schema) {
  if (is.null(schema)) return("")
  if (!is.character(schema) || length(schema) != 1L || is.na(schema) || !nzchar(schema)) {
    stop("`schema` must be the name of one schema, or NULL.", call. = FALSE)
  }
  paste0(as.character(DBI::dbQuoteIdentifier(con, schema)), ".")
}

# The first day of the week of date `d` on the grid of `firstday` (both SQL
# text): the date less its position in its week. Days are counted from
# 1970-01-01, and the remainder is made non-negative, since SQL's `%`
# truncates toward zero.
week_start_sql <- function(d, firstday) {
  # The cast: DuckDB counts date differences in BIGINT, and subtracts only
  # INTEGER days from a date.
  sprintf("(%1$s - CAST((((%1$s - DATE '1970-01-01') + 4 - %2$s) %% 7 + 7) %% 7 AS INTEGER))",
          d, firstday)
}

# The year and day of the year (1-based) of a date, astronomically numbered:
# PostgreSQL counts 1 BC as year -1, while kivund, like ISO 8601, counts it
# as year 0.
year_sql <- function(engine, d) {
  if (engine == "postgres") {
    sprintf("(CASE WHEN EXTRACT(YEAR FROM %1$s) < 0 THEN EXTRACT(YEAR FROM %1$s)::integer + 1 ELSE EXTRACT(YEAR FROM %1$s)::integer END)", d)
  } else {
    sprintf("year(%s)", d)
  }
}

day_of_year_sql <- function(engine, d) {
  if (engine == "postgres") sprintf("EXTRACT(DOY FROM %s)::integer", d) else sprintf("dayofyear(%s)", d)
}

# Integer division of non-negative operands: `/` in PostgreSQL, `//` in
# DuckDB, whose `/` divides in floating point.
int_div_sql <- function(engine, a, b) {
  sprintf(if (engine == "postgres") "(%s / %s)" else "(%s // %s)", a, b)
}

# The fourth day of the week that starts on `d` is day doy(d) + 3 of d's
# year, or of the next year when that passes the year's end. Counting from
# d itself, not from the date d + 3, keeps the last weeks of the engine's
# date range free of overflow.
fourth_day_parts_sql <- function(engine, d) {
  year <- year_sql(engine, d)
  fourth <- sprintf("(%s + 3)", day_of_year_sql(engine, d))
  length <- sprintf(paste("(CASE WHEN (%1$s %% 4 = 0 AND %1$s %% 100 <> 0) OR %1$s %% 400 = 0",
                          "THEN 366 ELSE 365 END)"), year)
  list(year = year, fourth = fourth, length = length)
}

# On a week start `d`: the year of its fourth day, and its rank in that year.
week_year_sql <- function(engine, d) {
  p <- fourth_day_parts_sql(engine, d)
  sprintf("(%s + CASE WHEN %s > %s THEN 1 ELSE 0 END)", p$year, p$fourth, p$length)
}

week_number_sql <- function(engine, d) {
  p <- fourth_day_parts_sql(engine, d)
  day <- sprintf("(CASE WHEN %1$s > %2$s THEN %1$s - %2$s ELSE %1$s END)", p$fourth, p$length)
  sprintf("(%s + 1)", int_div_sql(engine, sprintf("(%s - 1)", day), "7"))
}

# "YYYY-Www", with years outside 0 to 9999 as a sign and four digits or
# more (lpad() cuts longer text, so the width grows with the digits).
week_label_sql <- function(engine, d) {
  year <- week_year_sql(engine, d)
  number <- week_number_sql(engine, d)
  text <- if (engine == "postgres") "text" else "VARCHAR"
  digits <- function(v) {
    sprintf("lpad(CAST(%1$s AS %2$s), CAST(greatest(4, length(CAST(%1$s AS %2$s))) AS INTEGER), '0')",
            v, text)
  }
  sprintf(paste0("(CASE WHEN %1$s BETWEEN 0 AND 9999 THEN %2$s ",
                 "WHEN %1$s < 0 THEN '-' || %3$s ELSE '+' || %2$s END",
                 " || '-W' || lpad(CAST(%4$s AS %5$s), 2, '0'))"),
          year, digits(year), digits(sprintf("(-%s)", year)), number, text)
}

function_body <- function(engine, name, d, firstday = "firstday") {
  switch(name,
         as_isoweek = week_start_sql(d, "1"),
         as_epiweek = week_start_sql(d, "7"),
         as_yearweek = week_start_sql(d, firstday),
         week_label = week_label_sql(engine, d),
         week_year = week_year_sql(engine, d),
         week_number = week_number_sql(engine, d),
         week_end = sprintf("(%s + 6)", d))
}

create_statement <- function(engine, prefix, name) {
  returns <- switch(name, week_label = "text", week_year = , week_number = "integer", "date")
  if (engine == "postgres") {
    arguments <- if (name == "as_yearweek") "d date, firstday integer" else "d date"
    return(sprintf(paste("CREATE OR REPLACE FUNCTION %s%s(%s) RETURNS %s LANGUAGE sql",
                         "IMMUTABLE PARALLEL SAFE AS $body$ SELECT %s $body$"),
                   prefix, name, arguments, returns, function_body(engine, name, "d")))
  }
  # DuckDB macros take untyped arguments: the date is cast once, so that a
  # date written as text works as it does in PostgreSQL.
  arguments <- if (name == "as_yearweek") "d, firstday" else "d"
  sprintf("CREATE OR REPLACE MACRO %s%s(%s) AS %s", prefix, name, arguments,
          function_body(engine, name, "CAST(d AS DATE)", "CAST(firstday AS INTEGER)"))
}
