# SQL Server and Azure SQL, for week_sql(): its entry of sql_dialect_table.

#' @include sql-expressions.R
NULL

# DATEPART(weekday) depends on the session's DATEFIRST; days counted by
# DATEDIFF() don't.
backend_mssql <- list(
  classes = c("Microsoft SQL Server", "Azure SQL Database", "Azure SQL Data Warehouse"),
  quote = function(column) paste0("[", gsub("]", "]]", column, fixed = TRUE), "]"),
  ops = list(
    # Days counted from 0001-01-01, a Monday and SQL Server's first date,
    # are never negative.
    start = function(d, f) {
      sprintf("DATEADD(day, -(%s), %s)",
              weekday_position(sprintf("DATEDIFF(day, CAST('0001-01-01' AS DATE), %s)", d), 8L, f), d)
    },
    add_days = function(s, n) sprintf("DATEADD(day, %d, %s)", n, s),
    calendar_year = function(d) sprintf("YEAR(%s)", d),
    day_of_year = function(d) sprintf("DATEPART(dayofyear, %s)", d),
    # CONCAT() reads NULL as '': `+` keeps NULL NULL.
    label = function(year, number) {
      sprintf("(RIGHT('000' + CAST(%s AS VARCHAR), 4) + '-W' + RIGHT('0' + CAST(%s AS VARCHAR), 2))",
              year, number)
    },
    four_digits = NULL
  )
)
