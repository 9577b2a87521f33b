# Every engine that runs here gives kivund's weeks, through dbplyr, on every
# day of 1900 to 2100 and for every kind of week: the week start, label,
# year, number and last day, from the functions create_week_functions()
# puts in the database and from the expressions of week_sql().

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
    expect_same_days(got$year, week_year(w), days, info)
    expect_same_days(got$number, week_number(w), days, info)
  } else {
    expect_same_days(as.integer(got$year), week_year(w), days, info)
    expect_same_days(as.integer(got$number), week_number(w), days, info)
  }
}

days <- seq(as.Date("1900-01-01"), as.Date("2100-12-31"), by = "day")

for (engine in names(database_engines)) {
  test_that(paste(engine, "gives kivund's weeks through week_sql() on every day of 1900 to 2100"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    table <- write_days(con, "kivund_days", days)
    for (name in names(sql_kinds)) {
      k <- sql_kinds[[name]]
      part <- function(what) week_sql("d", k$kind, k$firstday, con = con, what = what)
      got <- table |>
        dplyr::transmute(d, start = !!part("start"), end = !!part("end"), label = !!part("label"),
                         year = !!part("year"), number = !!part("number")) |>
        dplyr::arrange(d) |>
        dplyr::collect()
      expect_same_days(as_days(got$d), days, days, paste(engine, name))
      # Years and numbers come back as each engine's integer type.
      expect_weeks(got, days, k, paste(engine, name), integers = FALSE)
    }
  })
}

for (engine in function_engines) {
  test_that(paste(engine, "gives kivund's weeks through its functions on every day of 1900 to 2100"), {
    skip_if_not_installed("dbplyr")
    skip_if_not_installed("dplyr")
    con <- database_engines[[engine]]$connect()
    on.exit(disconnect(con))
    create_week_functions(con)
    table <- write_days(con, "kivund_days", days)
    for (name in names(sql_kinds)) {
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
    dialects <- list(NULL)
    if (grepl("^postgres|^duckdb", engine)) dialects <- c(dialects, "standard")
    for (dialect in dialects) {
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
