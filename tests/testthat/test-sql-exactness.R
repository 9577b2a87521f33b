# Every engine that runs here gives kivund's weeks, through dbplyr, on the
# days of exactness_days() (every day of 1900 to 2100 when KIVUND_EXHAUSTIVE
# is true) and for every kind of week (four of them in the quick run: see
# swept_kinds): the week start, label, year, number and last day, from the functions create_week_functions() puts in the
# database and from the expressions of week_sql(); and on far days (years
# BC, years past 9999) wherever the engine's dates reach them.

# Every kind of week: its week_sql() kind, its firstday, and the R function.
sql_kinds <- c(list(iso = list(kind = "iso", firstday = 1L, r = as_isoweek),
                    epi = list(kind = "epi", firstday = 7L, r = as_epiweek)),
               lapply(setNames(1:7, paste0("year", 1:7)), function(f) {
                 list(kind = "year", firstday = f, r = function(x) as_yearweek(x, f))
               }))

# The SQL functions' call for a kind, on the column `d`.
function_call <- function(kind) {
  switch(kind$kind, iso = quote(as_isoweek(d)), epi = quote(as_epiweek(d)),
         year = bquote(as_yearweek(d, .(kind$firstday))))
}

expect_weeks <- function(got, days, kind, info, integers = TRUE) {
  w <- kind$r(days)
  expect_same_days(as_days(got$start), week_start(w), days, info)
  expect_same_days(as_days(got$end), week_end(w), days, info)
  expect_same_days(got$label, format(w), days, info)
  if (integers) {
    expect_true(is.integer(got$year) && is.integer(got$number), info = info)
    expect_same_days(got$year, week_year(w), days, info)
    expect_same_days(got$number, week_number(w), days, info)
  } else {
    expect_same_days(as.integer(got$year), week_year(w), days, info)
    expect_same_days(as.integer(got$number), week_number(w), days, info)
  }
}

days <- exactness_days()

# The kinds the sweeps below run: all nine when exhaustive; otherwise ISO,
# epi, the Sunday year-week and one other year-week, since each kind costs
# DuckDB seconds to plan, whatever the number of days.
swept_kinds <- sql_kinds[cases_to_run(names(sql_kinds), n = 1, keep = names(sql_kinds) == "epi")]

# The dialects week_sql() can write for an engine's connection: its own,
# and the standard form where the engine's arithmetic is that form, as
# PostgreSQL's is (`/` of integers divides to an integer). DuckDB's `/`
# divides in floating point, so the standard form is not DuckDB's.
engine_dialects <- function(engine) {
  if (grepl("^postgres", engine)) list(NULL, "standard") else list(NULL)
}

for (engine in names(database_engines)) {
  test_that(paste(engine, "gives kivund's weeks through week_sql() from 1900 to 2100"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    table <- write_days(con, "kivund_days", days)
    for (dialect in engine_dialects(engine)) {
      for (name in names(swept_kinds)) {
        k <- sql_kinds[[name]]
        part <- function(what) week_sql("d", k$kind, k$firstday, con = con, what = what, dialect = dialect)
        got <- table |>
          dplyr::transmute(d, start = !!part("start"), end = !!part("end"), label = !!part("label"),
                           year = !!part("year"), number = !!part("number")) |>
          dplyr::arrange(d) |>
          dplyr::collect()
        info <- paste(engine, dialect, name)
        expect_same_days(as_days(got$d), days, days, info)
        # Years and numbers come back as each engine's integer type.
        expect_weeks(got, days, k, info, integers = FALSE)
      }
    }
  })
}

for (engine in function_engines) {
  test_that(paste(engine, "gives kivund's weeks through its functions from 1900 to 2100"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    create_week_functions(con)
    table <- write_days(con, "kivund_days", days)
    for (name in names(swept_kinds)) {
      k <- sql_kinds[[name]]
      got <- table |>
        dplyr::mutate(start = !!function_call(k)) |>
        dplyr::mutate(end = week_end(start), label = week_label(start),
                      year = week_year(start), number = week_number(start)) |>
        dplyr::arrange(d) |>
        dplyr::collect()
      expect_weeks(got, days, k, paste(engine, name))
      if (engine == "mariadb") next
      # The week that holds each day, from the day itself and the grid.
      f <- k$firstday
      got <- table |>
        dplyr::transmute(d, start = as_yearweek(d, !!f), end = week_end(d, !!f),
                         label = week_label(d, !!f), year = week_year(d, !!f),
                         number = week_number(d, !!f)) |>
        dplyr::arrange(d) |>
        dplyr::collect()
      expect_weeks(got, days, k, paste(engine, name, "from the day"))
    }
  })
}

for (engine in names(database_engines)) {
  test_that(paste(engine, "gives NULL for every part of a NULL date through week_sql()"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    # The standard form runs where the engine's own arithmetic is that form.
    for (dialect in engine_dialects(engine)) {
      for (k in sql_kinds[c("iso", "epi", "year3")]) {
        parts <- vapply(c("start", "end", "label", "year", "number"), function(what) {
          as.character(week_sql("d", k$kind, k$firstday, con = con, what = what, dialect = dialect))
        }, "")
        query <- sprintf("SELECT %s FROM (SELECT CAST(NULL AS DATE) AS d) AS missing_day",
                         paste(parts, "AS", names(parts), collapse = ", "))
        got <- DBI::dbGetQuery(con, query)
        info <- paste(engine, dialect, k$kind, k$firstday)
        expect_identical(names(got), names(parts), info = info)
        expect_true(all(vapply(got, is.na, NA)), info = info)
      }
    }
  })
}

# Far days: years BC and past 9999, as far as each engine's dates reach and
# week_sql() serves them. PostgreSQL's dates begin on 4714-11-24 BC; the
# postgres dialect reads years with date_part(), as timestamps, which reach
# 294276 AD. week_sql() takes SQLite's dates from 0000-01-01 to 9999-12-24.
# Days go in as day numbers, and week starts and ends come back as day
# numbers, so that no driver's reading of far dates is in the way.
far_engines <- list(
  postgres_rpostgres = list(from = january_first(-4712) - 10, to = january_first(294276) + 9),
  postgres_rpostgresql = list(from = january_first(-4712) - 10, to = january_first(294276) + 9),
  duckdb = list(from = january_first(-4712) - 10, to = january_first(10001) + 9),
  sqlite = list(from = january_first(0), to = january_first(9999) + 357)
)

# The parts of the week of `d` as a query's columns: starts and ends as days
# since 1970-01-01.
far_query <- function(con, k, dialect, sqlite) {
  part <- function(what) as.character(week_sql("d", k$kind, k$firstday, con = con, what = what, dialect = dialect))
  as_day <- if (sqlite) function(x) sprintf("CAST(julianday(%s) - 2440587.5 AS INTEGER)", x)
            else function(x) sprintf("CAST((%s) - DATE '1970-01-01' AS INTEGER)", x)
  day <- if (sqlite) "n" else "(DATE '1970-01-01' + n)"
  sprintf(paste("SELECT n, %s AS start, %s AS \"end\", %s AS label, CAST(%s AS INTEGER) AS year,",
                "CAST(%s AS INTEGER) AS number FROM (SELECT n, %s AS d FROM kivund_far) AS far ORDER BY n"),
          as_day(part("start")), as_day(part("end")), part("label"), part("year"), part("number"), day)
}

for (engine in names(far_engines)) {
  test_that(paste(engine, "gives kivund's weeks through week_sql() on far days"), {
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    range <- far_engines[[engine]]
    far <- far_days(range$from, range$to)
    DBI::dbWriteTable(con, "kivund_far", data.frame(n = as.integer(far)), overwrite = TRUE)
    sqlite <- inherits(con, "SQLiteConnection")
    for (dialect in engine_dialects(engine)) {
      for (name in c("iso", "epi", "year3", "year5")) {
        k <- sql_kinds[[name]]
        info <- paste(engine, dialect, name)
        got <- DBI::dbGetQuery(con, far_query(con, k, dialect, sqlite))
        expect_identical(as.integer(got$n), as.integer(far), info = info)
        w <- k$r(far)
        expect_same_days(as.integer(got$start), as.integer(week_start(w)), far, info)
        expect_same_days(as.integer(got$end), as.integer(week_end(w)), far, info)
        expect_same_days(got$label, format(w), far, info)
        expect_same_days(as.integer(got$year), week_year(w), far, info)
        expect_same_days(as.integer(got$number), week_number(w), far, info)
      }
    }
  })
}

test_that("SQLite reads dates as RSQLite stores them, as R reads them", {
  days <- as.Date(c("2020-12-31", "2021-01-03", "2021-01-04", "1969-12-31", "1900-01-01",
                    "2100-12-31", "0001-01-01", "9999-12-24", NA))
  times <- as.POSIXct(c("2020-12-31 23:59:59", "2021-01-03 00:00:00", "1969-12-31 12:30:00",
                        "1900-01-01 00:00:01", NA), tz = "UTC")
  for (extended in c(FALSE, TRUE)) {
    con <- sqlite_connection()
    if (extended) {
      disconnect(con)
      con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:", extended_types = TRUE)
    }
    # Dates as R keeps them (doubles, and integers) and as text, written
    # with and without a time (four-digit years: R writes year 1 as
    # "1-01-01"); date-times as seconds.
    lt <- as.POSIXlt(days)
    text <- ifelse(is.na(days), NA, sprintf("%04d-%02d-%02d", lt$year + 1900L, lt$mon + 1L, lt$mday))
    DBI::dbWriteTable(con, "kivund_dates", data.frame(
      real = days, whole = structure(as.integer(days), class = "Date"),
      text = text, timed = ifelse(is.na(days), NA, paste(text, "13:45:00")),
      zoned = ifelse(is.na(days), NA, paste0(text, "T23:30:00-05:00"))
    ))
    DBI::dbWriteTable(con, "kivund_times", data.frame(t = times))
    on.exit(disconnect(con))
    for (k in sql_kinds[c("iso", "epi", "year3")]) {
      read <- function(column, table, numbers = "days") {
        label <- week_sql(column, k$kind, k$firstday, con = con, what = "label", numbers = numbers)
        start <- week_sql(column, k$kind, k$firstday, con = con, what = "start", numbers = numbers)
        DBI::dbGetQuery(con, sprintf("SELECT %s AS label, %s AS start FROM %s", label, start, table))
      }
      want <- k$r(days)
      for (column in c("real", "whole", "text", "timed", "zoned")) {
        got <- read(column, "kivund_dates")
        info <- paste(extended, k$kind, column)
        expect_identical(got$label, format(want), info = info)
        expect_same_days(as.Date(got$start), week_start(want), days, info)
      }
      got <- read("t", "kivund_times", numbers = "seconds")
      want <- k$r(as.Date(times, tz = "UTC"))
      expect_identical(got$label, format(want), info = paste(extended, k$kind, "seconds"))
    }
  }
})

test_that("SQLite refuses values that are no date, with an error of the query", {
  con <- sqlite_connection()
  on.exit(disconnect(con))
  DBI::dbExecute(con, "CREATE TABLE kivund_odd (d)")
  odd <- list(
    # SQLite would roll these into March, read them as Julian days, skip
    # the spaces, take the text for a modifier or ignore the rest.
    "'2021-02-30'", "'2021-13-01'", "'18628'", "'2459216.5'", "' 2021-01-01'", "'now'",
    "'04/01/2021'", "'2021-01-01 junk'", "'2021-1-4'", "''", "x'07e5'",
    # SQLite's date functions stop at a NUL.
    "'2021-01-04' || char(0) || 'junk'", "'2021-01-04 10:00' || char(0)",
    # Numbers of days beyond SQLite's dates, or whose weeks leave them:
    # a POSIXct's seconds read as days, say.
    "1609459200", "2932890", "-2440590", "9e999",
    # Days before year 0, where SQLite misplaces days (4700 BC, 1001 BC).
    "-2435813", "-1084000", "-719529"
  )
  for (value in odd) {
    DBI::dbExecute(con, "DELETE FROM kivund_odd")
    DBI::dbExecute(con, sprintf("INSERT INTO kivund_odd VALUES (%s)", value))
    for (what in c("start", "label", "year", "number", "end")) {
      sql <- week_sql("d", "iso", con = con, what = what)
      expect_error(DBI::dbGetQuery(con, paste("SELECT", sql, "FROM kivund_odd")), "kivund: ",
                   info = paste(value, what))
    }
  }
  # A column that doesn't exist is an error, never the text of its name.
  DBI::dbExecute(con, "DELETE FROM kivund_odd")
  DBI::dbExecute(con, "INSERT INTO kivund_odd VALUES ('2021-01-06')")
  for (what in c("start", "label")) {
    expect_error(DBI::dbGetQuery(con, paste("SELECT", week_sql("2021-01-04", con = con, what = what),
                                            "FROM kivund_odd")), "no such column")
  }
  # Seconds, read as seconds, are read; numbers = "seconds" is for SQLite only.
  DBI::dbExecute(con, "DELETE FROM kivund_odd")
  DBI::dbExecute(con, "INSERT INTO kivund_odd VALUES (1609459200)")
  got <- DBI::dbGetQuery(con, paste("SELECT", week_sql("d", con = con, what = "label", numbers = "seconds"),
                                    "AS w FROM kivund_odd"))
  expect_identical(got$w, "2020-W53")
  expect_error(week_sql("d", dialect = "postgres", numbers = "seconds"), class = "kivund_error_argument")
  expect_error(week_sql("d", dialect = "sqlite", numbers = "weeks"), class = "kivund_error_argument")
})

test_that("every part of an infinite date is an error in PostgreSQL", {
  for (engine in c("postgres_rpostgres", "postgres_rpostgresql")) {
    con <- tryCatch(database_engines[[engine]]$connect(), skip = function(e) NULL)
    if (is.null(con)) next
    for (dialect in engine_dialects(engine)) {
      for (value in c("DATE 'infinity'", "DATE '-infinity'", "TIMESTAMP 'infinity'")) {
        for (what in c("start", "label", "year", "number", "end")) {
          sql <- week_sql("d", "year", 3, con = con, what = what, dialect = dialect)
          query <- sprintf("SELECT %s AS w FROM (SELECT %s AS d) AS infinite", sql, value)
          expect_false(is.null(query_error(con, query)), info = paste(engine, dialect, value, what))
        }
      }
    }
    disconnect(con)
  }
})

test_that("MariaDB refuses dates whose weeks leave its calendar, with an error of the query", {
  con <- mariadb_connection()
  on.exit(disconnect(con))
  # MariaDB's date functions give NULL, with a warning, past 9999-12-31 and
  # before 0001-01-01. 9999-12-31 is a Friday, 0001-01-01 a Monday: each
  # value's week, in the kind beside it, starts or ends outside those days.
  leaving <- list(list("DATE '9999-12-31'", "year", 5), list("TIMESTAMP '9999-12-31 00:00:00'", "year", 5),
                  list("DATE '9999-12-27'", "iso", 1), list("TIMESTAMP '9999-12-27 12:00:00'", "iso", 1),
                  list("DATE '0001-01-01'", "year", 5), list("TIMESTAMP '0001-01-04 12:00:00'", "year", 5),
                  list("DATE '0001-01-01'", "epi", 7))
  for (case in leaving) {
    for (what in c("start", "label", "year", "number", "end")) {
      sql <- week_sql("d", case[[2]], case[[3]], con = con, what = what)
      query <- sprintf("SELECT %s AS w FROM (SELECT %s AS d) AS edge", sql, case[[1]])
      expect_false(is.null(query_error(con, query)), info = paste(case[[1]], case[[2]], what))
    }
  }
  # The days inside are read, a date-time as its day (9999-12-24 is a
  # Friday: its Friday week ends on 9999-12-30, its ISO week on 9999-12-26),
  # a NULL is NULL.
  for (value in c("DATE '9999-12-24'", "TIMESTAMP '9999-12-24 12:00:00'")) {
    for (kind in list(list("year", 5), list("iso", 1))) {
      got <- DBI::dbGetQuery(con, sprintf("SELECT %s AS w FROM (SELECT %s AS d UNION ALL SELECT NULL) AS edge",
                                          week_sql("d", kind[[1]], kind[[2]], con = con, what = "label"), value))
      want <- if (kind[[1]] == "iso") as_isoweek(as.Date("9999-12-24")) else as_yearweek(as.Date("9999-12-24"), 5)
      expect_identical(got$w, c(format(want), NA), info = paste(value, kind[[1]]))
    }
  }
})
