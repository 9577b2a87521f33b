# BigQuery, for week_sql(): its entry of sql_dialect_table.

#' @include sql-expressions.R
NULL

# BigQuery: EXTRACT(DAYOFWEEK) counts from 1 on Sunday; integers are
# INT64, its only integer type.
backend_bigquery <- list(
  classes = "BigQueryConnection",
  # Quoted identifiers take the escapes of string literals: a backslash
  # before a backtick or backslash, \n and \r for line breaks.
  quote = function(column) {
    column <- gsub("([`\\\\])", "\\\\\\1", column)
    column <- gsub("\n", "\\n", gsub("\r", "\\r", column, fixed = TRUE), fixed = TRUE)
    paste0("`", column, "`")
  },
  ops = list(
    start = function(d, f) {
      sprintf("DATE_SUB(%s, INTERVAL %s DAY)", d,
              weekday_position(sprintf("EXTRACT(DAYOFWEEK FROM %s)", d), 13L, f,
                               mod = function(x) sprintf("MOD(%s, 7)", x)))
    },
    add_days = function(s, n) sprintf("DATE_ADD(%s, INTERVAL %d DAY)", s, n),
    calendar_year = function(d) sprintf("EXTRACT(YEAR FROM %s)", d),
    day_of_year = function(d) sprintf("EXTRACT(DAYOFYEAR FROM %s)", d),
    idiv = function(a, b) sprintf("DIV(%s, %s)", a, b),
    label = function(year, number) sprintf("FORMAT('%%04d-W%%02d', %s, %s)", year, number),
    four_digits = NULL
  )
)
