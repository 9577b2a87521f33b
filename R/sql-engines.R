# Which SQL dialect a connection speaks, and how it quotes identifiers.
#
# The dialect is read from the connection's class (sql_dialect_table's
# `classes`): the DBI drivers' own classes, the classes odbc gives its
# connections after the database they reach ("Microsoft SQL Server",
# "Snowflake", "Spark SQL"...), and the ones of dbplyr's simulated
# connections, which carry the same names.

# dbplyr backends whose date arithmetic is none of sql_dialect_table's and differs
# from the standard form: better an error than SQL that fails or, worse,
# runs with other days.
unsupported_classes <- c("Oracle", "OraConnection", "Hive", "Impala", "Teradata", "ACCESS")

# The dialect of `con`, or the one named by `dialect`.
sql_dialect <- function(con, dialect = NULL) {
  if (!is.null(dialect)) return(check_choice(dialect, sql_dialects, "dialect"))
  if (missing(con) || is.null(con)) {
    abort_argument(bullets("`con` must be a DBI connection when `dialect` is not given.",
                           i = "The connection chooses the SQL dialect and quotes the column."),
                   "con")
  }
  for (name in sql_dialects) {
    if (inherits(con, sql_dialect_table[[name]]$classes)) return(name)
  }
  if (inherits(con, unsupported_classes)) {
    abort_kivund(
      bullets(sprintf("Can't write weeks for %s: kivund doesn't know its date arithmetic.",
                      describe_class(con)),
              i = sprintf("Give `dialect` (%s) if the engine speaks one of them.",
                          paste0("\"", sql_dialects, "\"", collapse = ", "))),
      "kivund_error_unsupported"
    )
  }
  if (!inherits(con, "DBIConnection")) {
    abort_argument(sprintf("`con` must be a DBI connection, not %s.", describe_class(con)), "con")
  }
  "standard"
}

# The column name as an identifier of the connection: dbplyr's escaping
# where dbplyr is installed (it knows the simulated connections' quoting),
# otherwise the driver's own DBI::dbQuoteIdentifier(). Without a connection,
# by the rules of the dialect.
quote_column <- function(con, column, dialect) {
  if (!missing(con) && !is.null(con)) {
    if (requireNamespace("dbplyr", quietly = TRUE)) {
      return(as.character(dbplyr::escape(dbplyr::ident(column), con = con)))
    }
    return(as.character(DBI::dbQuoteIdentifier(con, column)))
  }
  sql_dialect_table[[dialect]]$quote(column)
}

# SQL text as dbplyr's sql class where dbplyr is installed, so that it
# splices into pipelines with `!!`; DBI's SQL class otherwise.
as_sql <- function(text) {
  if (requireNamespace("dbplyr", quietly = TRUE)) dbplyr::sql(text) else DBI::SQL(text)
}
