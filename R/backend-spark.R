# Spark SQL and Databricks, for week_sql(): its entry of sql_dialect_table.

#' @include sql-expressions.R
NULL

# Spark SQL (Databricks, sparklyr): dayofweek() counts from 1 on Sunday;
# date_sub() takes a number of days.
backend_spark <- list(
  classes = c("Spark SQL", "spark_connection", "Databricks"),
  quote = backticks,
  ops = list(
    start = function(d, f) {
      sprintf("date_sub(%s, %s)", d, weekday_position(sprintf("dayofweek(%s)", d), 13L, f))
    },
    add_days = function(s, n) sprintf("date_add(%s, %d)", s, n),
    calendar_year = function(d) sprintf("year(%s)", d),
    day_of_year = function(d) sprintf("dayofyear(%s)", d),
    # `/` divides in floating point; `div` gives a BIGINT.
    idiv = function(a, b) sprintf("(%s div %s)", a, b),
    int = function(x) sprintf("CAST(%s AS INT)", x),
    # Spark's dates reach past the years 1 to 9999 (date_add() goes on):
    # signed years there, as R writes them. concat() is NULL if any part is.
    label = function(year, number) {
      digits <- sprintf("CAST(abs(%s) AS STRING)", year)
      sprintf(paste0("concat(if(%1$s < 0, '-', if(%1$s > 9999, '+', '')), ",
                     "lpad(%2$s, greatest(4, length(%2$s)), '0'), '-W', lpad(CAST(%3$s AS STRING), 2, '0'))"),
              year, digits, number)
    },
    four_digits = NULL
  )
)
