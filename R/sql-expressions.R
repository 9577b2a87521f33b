# Weeks as SQL expressions, in each dialect's own date arithmetic.
#
# Every kind of week is a grid: the week of a date on the grid of firstday f
# (1 Monday .. 7 Sunday) starts on the date less its position in its week,
# and a week start `s` carries the label of its fourth day s + 3: the year of
# that day, and the week's rank in that year, (day of year + 6) %/% 7. Each
# dialect (R/backend-*.R) says how to take a date back by whole days, add
# days, read a year and a day of the year, divide integers and write the
# label; the rules above are written once, here.

# What a week gives from its start `start` (SQL text: ops$start() of a date
# and a firstday): the start itself, its label, year, number and last day.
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
  # The day of the year of the fourth day, which the season parts read.
  fourth_day <- function(s) ops$day_of_year(fourth(s))
  if (safe) {
    if (is.null(far)) far <- long_parts(ops)
    short_year <- year
    short_number <- number
    short_fourth_day <- fourth_day
    # Written out: the season functions read it beside the parts above,
    # and past the short forms' last week the fourth day itself may lie
    # beyond the engine's last date.
    fourth_day <- function(s) {
      sprintf("(CASE WHEN %s <= %s THEN %s ELSE %s END)", s, ops$last_short, short_fourth_day(s),
              far$fourth_day(s))
    }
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
  ops[["fourth_day_of_year"]] <- fourth_day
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
    # The fourth day's day of the year, from the week start's: it passes
    # the year's end where the start's day plus three does.
    fourth_day = function(s) {
      p <- fourth(s)
      sprintf("(CASE WHEN %1$s > %2$s THEN %1$s - %2$s ELSE %1$s END)", p$day, p$length)
    }
  )
  parts$number <- function(s) sprintf("(%s + 1)", ops$idiv(sprintf("(%s - 1)", parts$fourth_day(s)), "7"))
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

# For engines kivund doesn't name, and the form the other dialects differ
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

# A name quoted as an identifier: in SQL's double quotes, or in MySQL's and
# Spark's backticks, a closing quote doubled inside.
double_quotes <- function(column) paste0("\"", gsub("\"", "\"\"", column, fixed = TRUE), "\"")
backticks <- function(column) paste0("`", gsub("`", "``", column, fixed = TRUE), "`")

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
  last_year_weeks <- if (is.null(ops$weeks_before)) {
    weeks_before_expression(ops, year, ops$fourth_day_of_year(s))
  } else {
    ops$weeks_before(s)
  }
  sprintf("(%1$s - %2$s + CASE WHEN %1$s < %2$s THEN %3$s + 1 ELSE 1 END)", number, season_start,
          last_year_weeks)
}

# The rule below in the dialect's integer arithmetic, for a week of the
# week-year `year` whose fourth day is day `day` of that year (SQL text).
weeks_before_expression <- function(ops, year, day, leap = NULL) {
  remainder <- function(x, k) sprintf("(%s - %d * %s)", x, k, ops$idiv(x, as.character(k)))
  weeks_of_year_before(year, day, remainder, minus = function(x, k) sprintf("(%s - %d)", x, k),
                       leap = leap)
}

# The number of weeks, 52 or 53, of the week-year before the one whose
# week has its fourth day on day `day` of the year `year` (SQL text), in
# the dialect's integer remainder `remainder(x, k)` and subtraction
# `minus(x, k)` of a whole number k: the rule above. `leap`, SQL that says
# whether the year before is a leap year, stands in for the arithmetic on
# `year` where the engine can tell it more cheaply.
weeks_of_year_before <- function(year, day, remainder, minus, leap = NULL) {
  lead <- remainder(minus(day, 1L), 7L)
  if (is.null(leap)) {
    last_year <- minus(year, 1L)
    leap <- sprintf("(%s = 0 AND (%s <> 0 OR %s = 0))", remainder(last_year, 4L),
                    remainder(last_year, 100L), remainder(last_year, 400L))
  }
  sprintf("CASE WHEN %1$s = 6 OR (%1$s = 5 AND %2$s) THEN 53 ELSE 52 END", lead, leap)
}
