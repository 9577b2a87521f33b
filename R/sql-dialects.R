# The SQL dialects kivund writes, and which one a connection speaks.
#
# The dialect is read from the connection's class (each entry's `classes`):
# the DBI drivers' own classes, the classes odbc gives its connections after
# the database they reach ("Microsoft SQL Server", "Snowflake", "Spark
# SQL"...), and the ones of dbplyr's simulated connections, which carry the
# same names.

#' @include backend-postgres.R backend-duckdb.R backend-sqlite.R backend-mysql.R
#' @include backend-mssql.R backend-spark.R backend-bigquery.R backend-snowflake.R
NULL

# Every SQL dialect kivund writes, one entry each, each in a file of its own
# (R/backend-<name>.R), looked up in this order. An entry lists only what
# differs:
#   classes    the connection classes that speak it
#   quote      how it quotes a name, a column's or a schema's
#   ops        its operations where they differ from standard_ops() (NULL:
#              an operation it has no use for)
#   functions  in the engines that hold kivund's week functions, how
#              create_week_functions() and drop_week_functions() work there,
#              where it differs from week_function_defaults
#              (R/sql-functions.R)
# A new dialect is a new file and a new entry.
sql_dialect_table <- list(
  postgres = backend_postgres,
  duckdb = backend_duckdb,
  sqlite = backend_sqlite,
  mysql = backend_mysql,
  mssql = backend_mssql,
  spark = backend_spark,
  bigquery = backend_bigquery,
  snowflake = backend_snowflake,
  # Any other DBI connection: the standard form itself.
  standard = list(classes = character(), quote = double_quotes, ops = list())
)

sql_dialects <- names(sql_dialect_table)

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

# SQL text as dbplyr's sql class where dbplyr is installed, so that it
# splices into pipelines with `!!`; DBI's SQL class otherwise.
as_sql <- function(text) {
  if (requireNamespace("dbplyr", quietly = TRUE)) dbplyr::sql(text) else DBI::SQL(text)
}
