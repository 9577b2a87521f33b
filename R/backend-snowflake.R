# Snowflake, for week_sql(): its entry of sql_dialect_table.

#' @include sql-expressions.R
NULL

# Snowflake: DAYOFWEEK() depends on the session's WEEK_START;
# DAYOFWEEKISO() counts from 1 on Monday whatever it is. `/` gives a
# decimal.
backend_snowflake <- list(
  classes = "Snowflake",
  quote = double_quotes,
  ops = list(
    start = function(d, f) {
      sprintf("DATEADD(day, -(%s), %s)", weekday_position(sprintf("DAYOFWEEKISO(%s)", d), 7L, f,
                                                         mod = function(x) sprintf("MOD(%s, 7)", x)), d)
    },
    add_days = function(s, n) sprintf("DATEADD(day, %d, %s)", n, s),
    calendar_year = function(d) sprintf("YEAR(%s)", d),
    day_of_year = function(d) sprintf("DAYOFYEAR(%s)", d),
    idiv = function(a, b) sprintf("FLOOR(%s / %s)", a, b),
    int = function(x) sprintf("CAST(%s AS INTEGER)", x),
    # Signed years outside 0 to 9999, as R writes them.
    label = function(year, number) {
      digits <- sprintf("CAST(ABS(%s) AS VARCHAR)", year)
      sprintf(paste0("(IFF(%1$s < 0, '-', IFF(%1$s > 9999, '+', '')) || ",
                     "LPAD(%2$s, GREATEST(4, LENGTH(%2$s)), '0') || '-W' || LPAD(CAST(%3$s AS VARCHAR), 2, '0'))"),
              year, digits, number)
    },
    four_digits = NULL
  )
)
