# SQLite, for week_sql(): its entry of sql_dialect_table, at the end of
# this file, and how it reads a column as a date.

#' @include sql-expressions.R
NULL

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
    # SQLite's date functions stop reading text at a NUL, which length()
    # does too, and a blob's length doesn't: "2021-01-04\0junk" fails.
    sprintf(paste(" WHEN 'text' THEN CASE WHEN date(julianday(%1$s)) = %1$s AND julianday(%2$s) IS NOT NULL",
                  "AND length(CAST(%2$s AS BLOB)) = length(%2$s) AND %3$s"),
            text, column, in_range(sprintf("julianday(%s)", text))),
    sprintf(" THEN julianday(%s) ELSE %s END", text, fail("not a date within the dates SQLite holds")),
    sprintf(" WHEN 'blob' THEN json_extract('{}', 'kivund: a blob, not a date')"),
    sprintf(" ELSE CASE WHEN %s THEN %s ELSE %s END END)", in_range(day), day,
            fail(sprintf("not a number of %s within the dates SQLite holds", numbers)))
  )
}

# Names are quoted in backticks: SQLite reads a double-quoted name that
# names no column as a string, and would give every row the week of
# "2021-01-04"; a backquoted one is always a name, and a missing column an
# error. SQLite has no date type: sqlite_date() reads the column's text or
# numbers as a Julian day number, or fails. The modifier 'weekday N' moves
# a date forward to the next weekday N (0 Sunday .. 6 Saturday) unless it
# is one already: to the week's last day, whence '-6 days' is its first,
# SQLite's own idiom for week starts. Results are "YYYY-MM-DD" text, with
# a minus sign before year 0's predecessors, as SQLite writes them.
backend_sqlite <- list(
  classes = "SQLiteConnection",
  quote = backticks,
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
)
