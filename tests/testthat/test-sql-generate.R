# week_sql() as text: the dialect chosen from the connection, quoting by
# the connection, checked arguments, and the SQL of the engines that can't
# run here (SQL Server, Spark SQL, BigQuery, Snowflake), through dbplyr's
# simulated connections.

skip_if_not_installed("DBI")
skip_if_not_installed("dbplyr")

# A connection as dbplyr simulates it: its own simulate_*() where this
# dbplyr has one, else an object of the class odbc would give.
simulated <- function(name, class) {
  maker <- get0(paste0("simulate_", name), envir = asNamespace("dbplyr"), inherits = FALSE)
  if (!is.null(maker)) return(maker())
  structure(list(), class = c(class, "TestConnection", "DBIConnection"))
}

dialect_cases <- list(
  list(simulated("postgres", "PqConnection"), "postgres"),
  list(simulated("redshift", "RedshiftConnection"), "postgres"),
  list(simulated("sqlite", "SQLiteConnection"), "sqlite"),
  list(simulated("mysql", "MySQLConnection"), "mysql"),
  list(simulated("mariadb", "MariaDBConnection"), "mysql"),
  list(simulated("mssql", "Microsoft SQL Server"), "mssql"),
  list(simulated("spark_sql", "Spark SQL"), "spark"),
  list(simulated("snowflake", "Snowflake"), "snowflake"),
  list(DBI::ANSI(), "standard"),
  list(simulated("dbi", "TestConnection"), "standard")
)

test_that("week_sql() writes each engine's own SQL, chosen from the connection", {
  for (case in dialect_cases) {
    con <- case[[1]]
    info <- paste(class(con)[1], "->", case[[2]])
    for (what in c("start", "label")) {
      expect_identical(week_sql("onset", "year", "wed", con = con, what = what),
                       week_sql("onset", "year", "wed", con = con, what = what, dialect = case[[2]]),
                       info = info)
    }
  }
  # The dialects differ: each has its own arithmetic.
  starts <- vapply(unique(vapply(dialect_cases, `[[`, "", 2)), function(d) {
    as.character(week_sql("onset", "epi", dialect = d))
  }, "")
  expect_identical(length(unique(starts)), length(starts))
})

test_that("week_sql() quotes the column as the connection does", {
  odd <- 'on"set`]; DROP TABLE cases; --'
  for (case in dialect_cases) {
    con <- case[[1]]
    quoted <- as.character(dbplyr::escape(dbplyr::ident(odd), con = con))
    sql <- week_sql(odd, "iso", con = con)
    # The column appears only quoted: removing its quoted form leaves no
    # trace of its text.
    expect_true(grepl(quoted, sql, fixed = TRUE), info = class(con)[1])
    expect_false(grepl("DROP TABLE", gsub(quoted, "", sql, fixed = TRUE), fixed = TRUE),
                 info = class(con)[1])
  }
  # Without a connection, by the dialect's own rules.
  expect_match(week_sql("a]b", dialect = "mssql"), "[a]]b]", fixed = TRUE)
  expect_match(week_sql("a`b", dialect = "mysql"), "`a``b`", fixed = TRUE)
  expect_match(week_sql("a`b", dialect = "bigquery"), "`a\\`b`", fixed = TRUE)
  expect_match(week_sql('a"b', dialect = "snowflake"), '"a""b"', fixed = TRUE)
  expect_s3_class(week_sql("onset", con = DBI::ANSI()), "sql")
})

test_that("week_sql() splices into dbplyr pipelines on simulated connections", {
  skip_if_not_installed("dplyr")
  for (name in c("mssql", "snowflake")) {
    con <- simulated(name, NULL)
    frame <- dbplyr::lazy_frame(onset = as.Date("2021-01-01"), con = con)
    query <- frame |>
      dplyr::mutate(week = !!week_sql("onset", "epi", con = con)) |>
      dplyr::count(week) |>
      dbplyr::sql_render()
    expect_true(grepl(week_sql("onset", "epi", con = con), query, fixed = TRUE), info = name)
  }
})

test_that("week_sql() checks its arguments in R, before any SQL", {
  con <- DBI::ANSI()
  expect_error(week_sql(c("a", "b"), con = con), class = "kivund_error_argument")
  expect_error(week_sql(NA_character_, con = con), class = "kivund_error_argument")
  expect_error(week_sql("onset", "month", con = con), class = "kivund_error_argument")
  expect_error(week_sql("onset", what = "day", con = con), class = "kivund_error_argument")
  for (bad in list(0, 8, -1, 2.5, "xyz", NA, c(1, 2))) {
    expect_error(week_sql("onset", "year", firstday = bad, con = con),
                 class = "kivund_error_argument")
  }
  expect_error(week_sql("onset", "year", firstday = "wed", dialect = "oracle"),
               class = "kivund_error_argument")
  expect_error(week_sql("onset"), class = "kivund_error_argument")
  expect_error(week_sql("onset", con = list()), class = "kivund_error_argument")
  # ISO and epi weeks start on their own day; naming it is fine, another is not.
  expect_error(week_sql("onset", "iso", firstday = 3, con = con), class = "kivund_error_argument")
  expect_error(week_sql("onset", "epi", firstday = "mon", con = con), class = "kivund_error_argument")
  expect_identical(week_sql("onset", "epi", firstday = "Sunday", con = con),
                   week_sql("onset", "epi", con = con))
  # Weekday names as in R: they give the same SQL as the number.
  expect_identical(week_sql("onset", "year", firstday = "Wednesday", con = con),
                   week_sql("onset", "year", firstday = 3, con = con))
  expect_identical(week_sql("onset", "year", firstday = "WED", con = con),
                   week_sql("onset", "year", firstday = 3L, con = con))
  cnd <- tryCatch(week_sql("onset", "year", firstday = 9, con = con), error = identity)
  expect_s3_class(cnd, "kivund_error_argument")
  expect_identical(strsplit(conditionMessage(cnd), "\n")[[1]], c(
    paste("`firstday` must be a weekday: a whole number from 1 (Monday) to 7 (Sunday)",
          "or a weekday name, not `9`."),
    "i Write 3, \"Wednesday\" or \"wed\", say."
  ))
})

test_that("connections kivund can't serve are refused by class", {
  for (name in c("oracle", "hive", "impala", "teradata", "access")) {
    con <- simulated(name, NULL)
    expect_error(week_sql("onset", con = con), class = "kivund_error_unsupported", info = name)
    # A dialect given outright is taken.
    expect_s3_class(week_sql("onset", con = con, dialect = "standard"), "sql")
  }
  expect_error(create_week_functions(simulated("sqlite", "SQLiteConnection")),
               class = "kivund_error_unsupported")
  expect_error(create_week_functions(simulated("postgres", "PqConnection")),
               class = "kivund_error_unsupported")
  expect_error(drop_week_functions(NULL), class = "kivund_error_unsupported")
  cnd <- tryCatch(create_week_functions(simulated("mssql", "Microsoft SQL Server")),
                  error = identity)
  expect_s3_class(cnd, "kivund_error_unsupported")
  expect_identical(strsplit(conditionMessage(cnd), "\n")[[1]], c(
    paste("Can't create week functions in an object of class",
          "<Microsoft SQL Server/TestConnection/DBIConnection>."),
    paste("i create_week_functions() serves PostgreSQL (RPostgres, RPostgreSQL), DuckDB,",
          "MariaDB and MySQL (RMariaDB) connections."),
    "i Elsewhere, splice week_sql() into the query."
  ))
})

test_that("the SQL of the engines that only generate here", {
  # Read by eye against each engine's documentation; kept as snapshots so
  # that a change shows.
  for (dialect in c("mssql", "spark", "bigquery", "snowflake")) {
    for (what in c("start", "label")) {
      expect_snapshot({
        cat(dialect, what, "\n")
        cat(week_sql("onset", "year", firstday = "wed", dialect = dialect, what = what))
      })
    }
  }
})

test_that("each dialect is one entry: the classes that speak it, its quoting, its operations", {
  # Operations the forms use; an entry naming any other would be ignored.
  known <- c(names(standard_ops()), "exact_year", "exact_day_of_year", "last_short")
  for (name in sql_dialects) {
    entry <- sql_dialect_table[[name]]
    expect_true(all(names(entry$ops) %in% known), info = name)
    expect_true(is.function(entry$quote), info = name)
    for (class in entry$classes) {
      con <- structure(list(), class = c(class, "DBIConnection"))
      expect_identical(sql_dialect(con), name, info = class)
    }
  }
})
