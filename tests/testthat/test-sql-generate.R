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

# Names that break SQL quoted the wrong way: quotes of every dialect, a
# statement after a semicolon, a comment, line breaks, backslashes, and
# letters outside ASCII.
hostile_names <- c('on"set', "on`set", "on]set", "on[set", "on'set", "a; DROP TABLE cases; --",
                   "line\nbreak\r", "back\\slash\\", "\u00e9t\u00e9 \u75c5 \U0001F637", "x\" || \"y")

# Each dialect's quoted identifiers, as its manual has them: the opening
# and closing characters, and how a closing character (or a backslash)
# is escaped inside.
identifier_rules <- list(
  postgres = c('"', '"', "double"), duckdb = c('"', '"', "double"), sqlite = c("`", "`", "double"),
  standard = c('"', '"', "double"), snowflake = c('"', '"', "double"),
  mysql = c("`", "`", "double"), spark = c("`", "`", "double"), mssql = c("[", "]", "double"),
  bigquery = c("`", "`", "backslash")
)

# Reads SQL as the dialect's lexer would: string literals skipped, each
# quoted identifier decoded and replaced by "<id>". Returns the SQL with
# those replacements and the decoded names.
read_identifiers <- function(sql, rule) {
  chars <- strsplit(sql, "")[[1]]
  out <- character()
  names <- character()
  i <- 1L
  n <- length(chars)
  while (i <= n) {
    ch <- chars[i]
    if (ch == "'") {
      # A string literal, '' inside it a quote.
      j <- i + 1L
      while (j <= n && !(chars[j] == "'" && (j == n || chars[j + 1L] != "'"))) {
        j <- j + if (chars[j] == "'") 2L else 1L
      }
      out <- c(out, chars[i:j])
      i <- j + 1L
    } else if (ch == rule[[1]]) {
      name <- character()
      j <- i + 1L
      repeat {
        if (j > n) stop("unterminated identifier in ", sql)
        if (rule[[3]] == "backslash" && chars[j] == "\\") {
          nxt <- chars[j + 1L]
          name <- c(name, switch(nxt, n = "\n", r = "\r", nxt))
          j <- j + 2L
        } else if (chars[j] == rule[[2]]) {
          if (rule[[3]] == "double" && j < n && chars[j + 1L] == rule[[2]]) {
            name <- c(name, rule[[2]])
            j <- j + 2L
          } else {
            break
          }
        } else {
          name <- c(name, chars[j])
          j <- j + 1L
        }
      }
      names <- c(names, paste(name, collapse = ""))
      out <- c(out, "<id>")
      i <- j + 1L
    } else {
      out <- c(out, ch)
      i <- i + 1L
    }
  }
  list(sql = paste(out, collapse = ""), names = names)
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

test_that("week_sql() quotes the column as the connection's dialect does", {
  odd <- 'on"set`]; DROP TABLE cases; --'
  for (case in dialect_cases) {
    con <- case[[1]]
    got <- read_identifiers(week_sql(odd, "iso", con = con), identifier_rules[[case[[2]]]])
    # The column appears only quoted, read back whole.
    expect_true(length(got$names) > 0 && all(got$names == odd), info = class(con)[1])
    expect_false(grepl("DROP TABLE", got$sql, fixed = TRUE), info = class(con)[1])
  }
  # Without a connection, by the dialect's own rules.
  expect_match(week_sql("a]b", dialect = "mssql"), "[a]]b]", fixed = TRUE)
  expect_match(week_sql("a`b", dialect = "mysql"), "`a``b`", fixed = TRUE)
  expect_match(week_sql("a`b", dialect = "bigquery"), "`a\\`b`", fixed = TRUE)
  expect_match(week_sql('a"b', dialect = "snowflake"), '"a""b"', fixed = TRUE)
  expect_s3_class(week_sql("onset", con = DBI::ANSI()), "sql")
})

test_that("week_sql() quotes any name as a name, in every dialect", {
  for (dialect in sql_dialects) {
    rule <- identifier_rules[[dialect]]
    plain <- read_identifiers(week_sql("onset", "year", 3, what = "label", dialect = dialect), rule)
    expect_true(length(plain$names) > 0 && all(plain$names == "onset"), info = dialect)
    for (name in hostile_names) {
      for (what in c("start", "label")) {
        sql <- week_sql(name, "year", 3, what = what, dialect = dialect)
        got <- read_identifiers(sql, rule)
        info <- paste(dialect, what, encodeString(name))
        # The name is read back whole wherever the column is, and the rest
        # of the SQL is that of a plain name.
        expect_true(all(got$names == name), info = info)
        expect_identical(got$sql, read_identifiers(week_sql("onset", "year", 3, what = what, dialect = dialect),
                                                   rule)$sql, info = info)
      }
    }
  }
})

test_that("week_sql() takes names as text, dbplyr's ident() or DBI::Id(), and drops their names", {
  for (dialect in c("postgres", "mysql", "mssql", "bigquery")) {
    plain <- week_sql("onset", "epi", what = "label", dialect = dialect)
    expect_identical(week_sql(c(x = "onset"), "epi", what = "label", dialect = dialect), plain, info = dialect)
    expect_identical(week_sql(dbplyr::ident("onset"), "epi", what = "label", dialect = dialect), plain,
                     info = dialect)
    expect_identical(week_sql(dbplyr::ident(c(x = "onset")), "epi", what = "label", dialect = dialect), plain,
                     info = dialect)
    # A qualified name: each part quoted, joined by a dot.
    qualified <- week_sql(DBI::Id(schema = "s;", table = "ca\"ses", column = "on]set"), "epi",
                          what = "label", dialect = dialect)
    got <- read_identifiers(qualified, identifier_rules[[dialect]])
    expect_true(grepl("<id>.<id>.<id>", got$sql, fixed = TRUE), info = dialect)
    expect_identical(unique(got$names), c("s;", "ca\"ses", "on]set"), info = dialect)
  }
})

test_that("week_sql() refuses raw SQL and anything else that is not one name", {
  raw <- list(DBI::SQL("onset"), dbplyr::sql("onset"), dbplyr::ident_q("onset"), I("onset"))
  others <- list(dbplyr::in_schema("cases", "onset"), c("a", "b"), NA_character_, "", 1, NULL,
                 list("onset"), factor("onset"), DBI::Id(table = "cases", column = NA_character_))
  for (column in c(raw, others)) {
    info <- paste(class(column), collapse = "/")
    expect_error(week_sql(column, dialect = "postgres"), class = "kivund_error_argument", info = info)
    expect_error(week_sql(column, con = DBI::ANSI()), class = "kivund_error_argument", info = info)
    expect_error(week_sql(column, con = simulated("mssql", "Microsoft SQL Server")),
                 class = "kivund_error_argument", info = info)
  }
  cnd <- tryCatch(week_sql(DBI::SQL("onset; DROP TABLE cases"), dialect = "sqlite"), error = identity)
  expect_match(conditionMessage(cnd), "not raw SQL", fixed = TRUE)
})

test_that("a connection quotes as its dialect does, whichever packages are installed", {
  # kivund quotes by the dialect's rules, not through dbplyr: the SQL for
  # a connection is the SQL for its dialect.
  for (case in dialect_cases) {
    for (name in hostile_names[1:4]) {
      expect_identical(as.character(week_sql(name, "iso", con = case[[1]])),
                       as.character(week_sql(name, "iso", dialect = case[[2]])),
                       info = paste(class(case[[1]])[1], name))
    }
  }
})

test_that("week_sql() reads hostile column names, alone or qualified, in every engine here", {
  days <- as.Date(c("2021-01-03", "2021-01-04"))
  for (engine in c("sqlite", "postgres_rpostgresql", "postgres_rpostgres", "duckdb", "mariadb")) {
    con <- tryCatch(database_engines[[engine]]$connect(), skip = function(e) NULL)
    if (is.null(con)) next
    for (name in hostile_names) {
      if (engine == "mariadb" && grepl("[\r\n]|\U0001F637", name)) next
      frame <- data.frame(if (engine == "sqlite") format(days) else days)
      names(frame) <- name
      DBI::dbWriteTable(con, "kivund_hostile", frame, overwrite = TRUE)
      for (column in list(name, DBI::Id(table = "kivund_hostile", column = name))) {
        sql <- week_sql(column, "iso", con = con, what = "label")
        got <- DBI::dbGetQuery(con, paste("SELECT", sql, "AS w FROM kivund_hostile"))
        expect_identical(sort(got$w), c("2020-W53", "2021-W01"), info = paste(engine, encodeString(name)))
      }
    }
    DBI::dbRemoveTable(con, "kivund_hostile")
    disconnect(con)
  }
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
