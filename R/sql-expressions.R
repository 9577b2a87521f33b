# Weeks as SQL expressions, in each dialect's own date arithmetic.
#
# Every kind of week is a grid: the week of a date on the grid of firstday f
# (1 Monday .. 7 Sunday) starts on the date less its position in its week,
# and a week start `s` carries the label of its fourth day s + 3: the year of
# that day, and the week's rank in that year, (day of year + 6) %/% 7. Each
# dialect below says how to take a date back by whole days, add days, read
# a year and a day of the year, divide integers and write the label; the
# rules above are written once, in week_expression().

# What week_expression() can give, from a date `d` (SQL text) and a firstday
# `f` (SQL text: a literal in week_sql(), an expression in functions):
# the week start, its label, year, number and last day.
week_expression <- function(dialect, d, f, what = "start", ops = sql_ops(dialect)) {
  week_part_expression(ops, ops$start(d, f), what)
}

# The same parts from a week start.
week_part_expression <- function(ops, start, what) {
  switch(what,
         start = start,
         end = ops$add_days(start, 6L),
         year = ops$week_year(start),
         number = ops$week_number(start),
         label = ops$week_label(start))
}

# The dialect's building blocks (sql_dialect_table's differences on
# standard_ops()), completed by the parts of a week start:
# its year and number, read from the week's fourth day, and its label.
#
# `safe` asks for forms that hold to the ends of the engine's date range,
# for the functions created once in PostgreSQL and DuckDB (week_sql() writes
# the short forms): the short forms where they hold, and the long forms of
# long_parts() elsewhere, or the calls in `far` that compute them (so that
# PostgreSQL's planner doesn't cost, and JIT-compile, the long forms inlined
# into every query).
sql_ops <- function(dialect, safe = FALSE, far = NULL) {
  entry <- sql_dialect_table[[dialect]]
  if (is.null(entry)) abort_internal(sprintf("no SQL for dialect %s", dialect))
  ops <- standard_ops()
  ops[names(entry$ops)] <- entry$ops
  fourth <- function(s) ops$add_days(s, 3L)
  year <- function(s) ops$int(ops$calendar_year(fourth(s)))
  number <- function(s) ops$int(ops$idiv(sprintf("(%s + 6)", ops$day_of_year(fourth(s))), "7"))
  label <- function(s) {
    full <- ops$label(year(s), number(s))
    if (is.null(ops$four_digits)) return(full)
    # Most weeks, the cheap way; the full form handles any year.
    sprintf("(CASE WHEN %s BETWEEN DATE '0001-01-01' AND DATE '9999-12-31' THEN %s ELSE %s END)",
            fourth(s), ops$four_digits(fourth(s), number(s)), full)
  }
  if (safe) {
    if (is.null(far)) far <- long_parts(ops)
    short_year <- year
    short_number <- number
    year <- function(s) {
      sprintf("(CASE WHEN %s <= %s THEN %s ELSE %s END)", s, ops$last_short, short_year(s), far$year(s))
    }
    number <- function(s) {
      sprintf("(CASE WHEN %s <= %s THEN %s ELSE %s END)", s, ops$last_short, short_number(s), far$number(s))
    }
    # Weeks whose fourth day falls in the years 1 to 9999.
    label <- function(s) {
      sprintf("(CASE WHEN %s BETWEEN (DATE '0001-01-01' - 3) AND DATE '9999-12-28' THEN %s ELSE %s END)",
              s, ops$four_digits(fourth(s), short_number(s)), far$label(s))
    }
  }
  ops[["week_year"]] <- year
  ops[["week_number"]] <- number
  ops[["week_label"]] <- label
  ops
}

# The cast every dialect but SQLite takes: a timestamp becomes its date
# (in the session's time zone where the type has one), a date stays.
cast_date <- function(column) sprintf("CAST(%s AS DATE)", column)

# The position of a date in its week on the grid of f, 0 on the week's first
# day, from a weekday number `weekday` that is `base` - f + 7k days ahead of
# that position. A literal f (week_sql() writes them) is folded here, so that
# engines that don't fold constants compute no more than their own week
# truncation does: with `zero_based` (a weekday number from 0 to 6), the
# Monday grid is the weekday itself.
weekday_position <- function(weekday, base, f, mod = function(x) sprintf("(%s) %% 7", x),
                             zero_based = FALSE) {
  if (!grepl("^[0-9]+$", f)) return(mod(sprintf("%s + %d - %s", weekday, base, f)))
  k <- (base - as.integer(f)) %% 7L
  if (k == 0L) return(if (zero_based) weekday else mod(weekday))
  mod(sprintf("%s + %d", weekday, k))
}

# Days are counted from 1970-01-01 by subtracting dates, and a date less an
# integer is a date. SQL's `%` truncates toward zero, hence the second `% 7`
# to make the position non-negative.
arithmetic_start <- function(d, f) {
  # The cast: DuckDB counts date differences in BIGINT, and subtracts only
  # INTEGER days from a date.
  sprintf("(%1$s - CAST((((%1$s - DATE '1970-01-01') + 4 - %2$s) %% 7 + 7) %% 7 AS INTEGER))",
          d, f)
}

# The long forms. The fourth day of the week that starts on `s` is day doy(s) + 3 of s's
# year, or of the next year when that passes the year's end. Counting from
# s itself, not from the date s + 3, keeps the last weeks of the engines'
# date ranges free of overflow.
long_parts <- function(ops) {
  calendar_year <- if (is.null(ops$exact_year)) ops$calendar_year else ops$exact_year
  day_of_year <- if (is.null(ops$exact_year)) ops$day_of_year else ops$exact_day_of_year
  fourth <- function(s) {
    year <- calendar_year(s)
    length <- sprintf(paste("(CASE WHEN (%1$s %% 4 = 0 AND %1$s %% 100 <> 0) OR %1$s %% 400 = 0",
                            "THEN 366 ELSE 365 END)"), year)
    list(year = year, day = sprintf("(%s + 3)", day_of_year(s)), length = length)
  }
  parts <- list(
    year = function(s) {
      p <- fourth(s)
      sprintf("(%s + CASE WHEN %s > %s THEN 1 ELSE 0 END)", p$year, p$day, p$length)
    },
    number = function(s) {
      p <- fourth(s)
      day <- sprintf("(CASE WHEN %1$s > %2$s THEN %1$s - %2$s ELSE %1$s END)", p$day, p$length)
      sprintf("(%s + 1)", ops$idiv(sprintf("(%s - 1)", day), "7"))
    }
  )
  parts$label <- function(s) ops$label(parts$year(s), parts$number(s))
  parts
}

# "YYYY-Www" of a fourth day `x` in years 1 to 9999, and a week number.
four_digits <- function(year, text) {
  function(x, number) {
    sprintf("(lpad(CAST(%s AS %s), 4, '0') || '-W' || lpad(CAST(%s AS %s), 2, '0'))",
            year(x), text, number, text)
  }
}

# "YYYY-Www", with years outside 0 to 9999 as a sign and four digits or
# more (lpad() cuts longer text, so the width grows with the digits).
wide_label <- function(text) {
  function(year, number) {
    digits <- sprintf("CAST(abs(%s) AS %s)", year, text)
    sprintf(paste0("(CASE WHEN %1$s BETWEEN 0 AND 9999 THEN lpad(CAST(%1$s AS %2$s), 4, '0') ",
                   "ELSE CASE WHEN %1$s < 0 THEN '-' ELSE '+' END || ",
                   "lpad(%3$s, CAST(greatest(4, length(%3$s)) AS INTEGER), '0') END",
                   " || '-W' || lpad(CAST(%4$s AS %2$s), 2, '0'))"),
            year, text, digits, number)
  }
}

# For engines kivund doesn't name, and the form the dialects below differ
# from: `date - date` as a number of days, `date - integer` as a date,
# EXTRACT(YEAR) and EXTRACT(DOY), integer division by `/`, lpad() and `||`.
standard_ops <- function() {
  list(
    date = cast_date,
    start = arithmetic_start,
    add_days = function(s, n) sprintf("(%s + %d)", s, n),
    # Years as ISO 8601 counts them, 1 BC being year 0, on engines that count
    # so and on those that have no year 0 (PostgreSQL: 1 BC is -1): the
    # engine's own year of 0000-12-31 says which it is.
    calendar_year = function(d) {
      sprintf(paste("CAST(EXTRACT(YEAR FROM %1$s) - CASE WHEN %1$s < DATE '0001-01-01'",
                    "THEN EXTRACT(YEAR FROM DATE '0001-01-01' - 1) ELSE 0 END AS INTEGER)"), d)
    },
    day_of_year = function(d) sprintf("CAST(EXTRACT(DOY FROM %s) AS INTEGER)", d),
    idiv = function(a, b) sprintf("(%s / %s)", a, b),
    int = identity,
    label = wide_label("VARCHAR"),
    four_digits = four_digits(function(x) sprintf("EXTRACT(YEAR FROM %s)", x), "VARCHAR")
  )
}

# The weekday number (0 Sunday .. 6 Saturday) of the last day of the weeks
# that start on firstday f.
sqlite_last_weekday <- function(f) (as.integer(f) + 6L) %% 7L

# A SQLite value as a Julian day number, which SQLite's date functions read,
# by its storage class: NULL stays NULL; text is read when its first ten
# characters are a real date "YYYY-MM-DD" and the whole is a date or
# date-time SQLite reads (so "2021-02-30", "18628", " 2021-01-01" and
# "2021-01-01 junk" fail, where SQLite would roll, misread or ignore them);
# numbers count `numbers` ("days" or "seconds", UTC) from 1970-01-01, as
# RSQLite writes R's Dates and POSIXct. Dates are read from 0000-01-01 to
# 9999-12-24: the years SQLite's manual promises, less the last week, whose
# end would leave them. (Its date functions take Julian days back to 4713
# BC, but misplace a day in the years BC divisible by 100 and not by 400:
# SQLite 3.40 writes Julian day 4479.5 as -4700-03-01 and reads that back
# as 4480.5.) Anything else
# (blobs, other text, numbers beyond those days) fails: SQLite has no way
# to raise an error in an expression, so a JSON path that isn't one raises
# it, its message naming the fault and the first characters of the value.
sqlite_date <- function(column, numbers = "days") {
  text <- sprintf("substr(%s, 1, 10)", column)
  day <- sprintf(switch(numbers, days = "(%s + 2440587.5)", seconds = "(%s / 86400.0 + 2440587.5)"),
                 column)
  fail <- function(what) {
    sprintf("json_extract('{}', 'kivund: %s: ' || substr(CAST(%s AS TEXT), 1, 24))", what, column)
  }
  # Julian days of 0000-01-01 up to 9999-12-25.
  in_range <- function(jd) sprintf("%1$s >= 1721059.5 AND %1$s < 5373477.5", jd)
  paste0(
    sprintf("(CASE typeof(%s)", column),
    sprintf(" WHEN 'null' THEN NULL"),
    sprintf(" WHEN 'text' THEN CASE WHEN date(julianday(%1$s)) = %1$s AND julianday(%2$s) IS NOT NULL AND %3$s",
            text, column, in_range(sprintf("julianday(%s)", text))),
    sprintf(" THEN julianday(%s) ELSE %s END", text, fail("not a date within the dates SQLite holds")),
    sprintf(" WHEN 'blob' THEN json_extract('{}', 'kivund: a blob, not a date')"),
    sprintf(" ELSE CASE WHEN %s THEN %s ELSE %s END END)", in_range(day), day,
            fail(sprintf("not a number of %s within the dates SQLite holds", numbers)))
  )
}

# A MySQL or MariaDB column as week_sql() reads it: dates (and date-times,
# and text MySQL reads as dates) from 0001-01-08 to 9999-12-24, whose weeks,
# whatever day they start on, lie whole within the engine's dates; NULL
# stays NULL. The bounds hold for every kind and firstday, which the
# expression doesn't know: a day of the calendar's first or last week is
# refused even in a kind whose week of it fits (0001-01-01 in ISO weeks). Anything else would
# come back as NULL with no more than a warning (a week past 9999-12-31,
# "2021-02-30"): a scalar subquery of two rows makes it an error of the
# query instead, the one error MySQL's expressions can raise; it runs only
# for those rows.
mysql_date <- function(column) {
  sprintf(paste("(CASE WHEN %1$s >= DATE '0001-01-08' AND %1$s < DATE '9999-12-25' THEN %1$s",
                "WHEN %1$s IS NULL THEN NULL ELSE (SELECT %1$s UNION ALL SELECT %1$s) END)"), column)
}

# quote_column()'s quoting of an identifier without a connection: SQL's
# double quotes, or the dialect's own.
double_quotes <- function(column) paste0("\"", gsub("\"", "\"\"", column, fixed = TRUE), "\"")
backticks <- function(column) paste0("`", gsub("`", "``", column, fixed = TRUE), "`")

# Every SQL dialect kivund writes, one entry each: the connection classes
# that speak it (looked up in this order), how it quotes an identifier, and
# its operations where they differ from standard_ops() (NULL: an operation
# it has no use for). A new dialect is a new entry.
sql_dialect_table <- list(
  # PostgreSQL's dates begin on 4714-11-24 BC, Julian day 0, a Monday: days
  # counted from it are never negative, so one `%` gives the position in the
  # week. The shorter the expression, the more readily the planner inlines
  # the functions built on it into one another.
  postgres = list(
    classes = c("PostgreSQLConnection", "PqConnection", "RedshiftConnection", "PostgreSQL",
                "Redshift"),
    quote = double_quotes,
    ops = list(
      start = function(d, f) sprintf("(%1$s - ((%1$s - DATE '4714-11-24 BC') + (8 - %2$s)) %% 7)", d, f),
      # PostgreSQL counts 1 BC as year -1, while kivund, like ISO 8601,
      # counts it as year 0.
      # date_part() reads a date as a timestamp, in double precision: faster
      # than EXTRACT()'s numeric, but only up to 294276 AD, the timestamps'
      # range. The forms that hold to the dates' end use EXTRACT().
      calendar_year = function(d) {
        sprintf("(date_part('year', %1$s)::integer + CASE WHEN %1$s < DATE '0001-01-01' THEN 1 ELSE 0 END)", d)
      },
      day_of_year = function(d) sprintf("date_part('doy', %s)::integer", d),
      exact_year = function(d) {
        sprintf("(EXTRACT(YEAR FROM %1$s)::integer + CASE WHEN %1$s < DATE '0001-01-01' THEN 1 ELSE 0 END)", d)
      },
      exact_day_of_year = function(d) sprintf("EXTRACT(DOY FROM %s)::integer", d),
      label = wide_label("text"),
      four_digits = four_digits(function(x) sprintf("date_part('year', %s)::integer", x), "text"),
      # The last week start whose fourth day date_part() reads.
      last_short = "DATE '294276-12-28'"
    )
  ),

  duckdb = list(
    classes = "duckdb_connection",
    quote = double_quotes,
    ops = list(
      calendar_year = function(d) sprintf("CAST(year(%s) AS INTEGER)", d),
      day_of_year = function(d) sprintf("CAST(dayofyear(%s) AS INTEGER)", d),
      # `/` divides in floating point; `//` is integer division.
      idiv = function(a, b) sprintf("(%s // %s)", a, b),
      four_digits = four_digits(function(x) sprintf("year(%s)", x), "VARCHAR"),
      last_short = "DATE '5881580-07-07'"
    )
  ),

  # SQLite has no date type: sqlite_date() reads the column's text or
  # numbers as a Julian day number, or fails. The modifier 'weekday N' moves
  # a date forward to the next weekday N (0 Sunday .. 6 Saturday) unless it
  # is one already: to the week's last day, whence '-6 days' is its first,
  # SQLite's own idiom for week starts. Results are "YYYY-MM-DD" text, with
  # a minus sign before year 0's predecessors, as SQLite writes them.
  sqlite = list(
    classes = "SQLiteConnection",
    quote = double_quotes,
    ops = list(
      date = function(column) sqlite_date(column),
      start = function(d, f) {
        sprintf("date(%s, 'weekday %d', '-6 days')", d, sqlite_last_weekday(f))
      },
      add_days = function(s, n) sprintf("date(%s, '+%d days')", s, n),
      calendar_year = function(d) sprintf("CAST(strftime('%%Y', %s) AS INTEGER)", d),
      day_of_year = function(d) sprintf("CAST(strftime('%%j', %s) AS INTEGER)", d),
      # As R writes them: four digits, a minus sign before year 0 (the first
      # days of year 0 are in week-year -1). printf() would write a NULL
      # year as 0000: `||` keeps NULL NULL.
      label = function(year, number) {
        sprintf(paste0("((CASE WHEN %1$s < 0 THEN '-' ELSE '' END) || substr('000' || abs(%1$s), -4, 4)",
                       " || '-W' || substr('0' || %2$s, -2, 2))"), year, number)
      },
      four_digits = NULL
    )
  ),

  # WEEKDAY() counts from 0 on Monday; INTERVAL takes a number of days.
  mysql = list(
    classes = c("MariaDBConnection", "MySQLConnection", "MySQL", "MariaDB"),
    quote = backticks,
    ops = list(
      # No cast of the column (it is read several times): one cast, of the
      # result, makes a DATETIME's week start a DATE. mysql_date() refuses
      # dates whose weeks leave the calendar.
      date = mysql_date,
      start = function(d, f) {
        sprintf("CAST(DATE_SUB(%s, INTERVAL %s DAY) AS DATE)", d,
                weekday_position(sprintf("WEEKDAY(%s)", d), 8L, f, zero_based = TRUE))
      },
      add_days = function(s, n) sprintf("DATE_ADD(%s, INTERVAL %d DAY)", s, n),
      calendar_year = function(d) sprintf("YEAR(%s)", d),
      day_of_year = function(d) sprintf("DAYOFYEAR(%s)", d),
      idiv = function(a, b) sprintf("(%s DIV %s)", a, b),
      label = function(year, number) sprintf("CONCAT(LPAD(%s, 4, '0'), '-W', LPAD(%s, 2, '0'))", year, number),
      four_digits = NULL
    )
  ),

  # DATEPART(weekday) depends on the session's DATEFIRST; days counted by
  # DATEDIFF() don't.
  mssql = list(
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
  ),

  # Spark SQL (Databricks, sparklyr): dayofweek() counts from 1 on Sunday;
  # date_sub() takes a number of days.
  spark = list(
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
  ),

  # BigQuery: EXTRACT(DAYOFWEEK) counts from 1 on Sunday; integers are
  # INT64, its only integer type.
  bigquery = list(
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
  ),

  # Snowflake: DAYOFWEEK() depends on the session's WEEK_START;
  # DAYOFWEEKISO() counts from 1 on Monday whatever it is. `/` gives a
  # decimal.
  snowflake = list(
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
  ),

  # Any other DBI connection: the standard form itself.
  standard = list(classes = character(), quote = double_quotes, ops = list())
)

sql_dialects <- names(sql_dialect_table)

# The season parts of the week that starts on `s` (SQL text), for seasons
# that start at week `season_start` (SQL text: a number from 1 to 52 that R
# checked, or, in the week functions, a call that checks it): "season", the
# week-year the season starts in; "week", the week's place in its season.
# A week before week `season_start` belongs to the season that began the
# year before, after that year's weeks from `season_start` on: 52 of them,
# or 53 when that year has a week 53. Whether it has is read from the day of
# the year d of the week's fourth day: week 1's fourth day is (d - 1) mod 7
# days after 1 January, and the year before has a week 53 when that lead is
# 6, or 5 with the year before a leap year (seasons.h, the same rule).
season_part_expression <- function(ops, s, what, season_start) {
  year <- ops$week_year(s)
  number <- ops$week_number(s)
  if (what == "season") {
    # No ELSE: a NULL start gives NULL, not the week's own year.
    return(sprintf("(%1$s - CASE WHEN %2$s < %3$s THEN 1 WHEN %2$s >= %3$s THEN 0 END)",
                   year, number, season_start))
  }
  remainder <- function(x, k) sprintf("(%s - %d * %s)", x, k, ops$idiv(x, as.character(k)))
  day <- sprintf("(%s - 1)", ops$day_of_year(ops$add_days(s, 3L)))
  lead <- remainder(day, 7L)
  last_year <- sprintf("(%s - 1)", year)
  leap <- sprintf("(%s = 0 AND (%s <> 0 OR %s = 0))", remainder(last_year, 4L),
                  remainder(last_year, 100L), remainder(last_year, 400L))
  last_year_weeks <- sprintf("CASE WHEN %1$s = 6 OR (%1$s = 5 AND %2$s) THEN 53 ELSE 52 END", lead, leap)
  sprintf("(%1$s - %2$s + CASE WHEN %1$s < %2$s THEN %3$s + 1 ELSE 1 END)", number, season_start,
          last_year_weeks)
}
