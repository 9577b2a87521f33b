# What kivund sends to a database itself, when it creates and drops its
# week functions: statements, queries, transactions and string literals.

# Statements and queries that fail with an R error, whatever the driver:
# RPostgreSQL reports some failures as a warning and NULL.
sql_run <- function(con, statement) {
  withCallingHandlers(DBI::dbExecute(con, statement), warning = function(w) stop(sql_failure(con, w)))
}
sql_query <- function(con, query) {
  result <- withCallingHandlers(DBI::dbGetQuery(con, query), warning = function(w) stop(sql_failure(con, w)))
  if (is.null(result)) stop(sql_failure(con, simpleError("the query failed")))
  result
}
sql_failure <- function(con, cnd) {
  message <- conditionMessage(cnd)
  if (inherits(con, "PostgreSQLConnection")) {
    server <- tryCatch(DBI::dbGetException(con)$errorMsg, error = function(e) NULL)
    if (is.character(server) && length(server) == 1L && nzchar(server)) message <- server
  }
  simpleError(message)
}

# `code` in one transaction: all of it, or, on an error, none.
in_transaction <- function(con, code) {
  DBI::dbBegin(con)
  done <- FALSE
  on.exit(if (!done) try(DBI::dbRollback(con), silent = TRUE))
  force(code)
  DBI::dbCommit(con)
  done <- TRUE
  invisible()
}

# Text as string literals of the connection's SQL.
literal <- function(con, x) as.character(DBI::dbQuoteString(con, x))
