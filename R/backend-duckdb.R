# DuckDB: its entry of sql_dialect_table, at the end of this file, and its
# week functions: macros, their catalogue, and the macros of those names it
# finds. Creating and dropping run in one transaction (the defaults of
# R/sql-functions.R).

#' @include sql-expressions.R
NULL

# The functions of the catalogue's names in the schema of the current
# database.
duckdb_existing <- function(target, catalogue) {
  found <- catalogue_rows(target, catalogue, paste(
    "SELECT function_name AS name, function_type AS type, comment FROM duckdb_functions()",
    "WHERE schema_name = %s AND database_name = current_database() AND function_name IN (%s)"))
  # A macro holds all its overloads under one name; a DuckDB function of
  # another type under that name is not kivund's.
  found <- unique(found)
  comment <- ifelse(found$type == "macro", as.character(found$comment), NA_character_)
  found_functions(found, found$name, found$name, comment)
}

# DuckDB looks up the functions a macro calls when the macro runs, on the
# caller's search_path: a `year()` macro of someone else's, in a schema the
# caller's path puts first, would change the weeks. Built-ins named in the
# system catalogue are found there whatever the path.
duckdb_system_functions <- c("abs", "dayofyear", "error", "greatest", "left", "length", "lower",
                             "lpad", "year")
duckdb_builtins <- function(sql) {
  pattern <- sprintf("(?<![.\\w])(%s)\\(", paste(duckdb_system_functions, collapse = "|"))
  gsub(pattern, "system.main.\\1(", sql, perl = TRUE)
}

duckdb_catalogue <- function(prefix) {
  ops <- sql_ops("duckdb", safe = TRUE)
  q <- function(name) paste0(prefix, name)
  mark <- week_function_mark_sql()
  entry <- function(name, definitions) {
    definitions <- duckdb_builtins(definitions)
    list(name = q(name), bare = name, key = name,
         create = sprintf("CREATE OR REPLACE MACRO %s%s", q(name), paste(definitions, collapse = ", ")),
         mark = sprintf("COMMENT ON MACRO %s IS %s", q(name), mark),
         drop = sprintf("DROP MACRO %s", q(name)))
  }
  # Macros are untyped: firstday is read as text, so that 3, 3.0, '3' and
  # 'wed' all work; the date is cast once, so that timestamps and date text
  # work as they do in PostgreSQL. A wrong firstday is quoted by its first
  # 20 characters.
  numbers <- stats::setNames(1:7, as.character(1:7))
  decimals <- stats::setNames(1:7, paste0(1:7, ".0"))
  firstday <- entry("kivund_firstday", sprintf(paste(
    "(firstday) AS CASE WHEN firstday IS NULL THEN NULL",
    "ELSE CASE lower(CAST(firstday AS VARCHAR)) %s",
    "ELSE CAST(error('%s ' || left(CAST(firstday AS VARCHAR), 20)",
    "|| CASE WHEN length(CAST(firstday AS VARCHAR)) > 20 THEN '...' ELSE '' END || '.') AS INTEGER) END END"),
    firstday_arms(c(numbers, decimals, firstday_names())), firstday_message))
  # A season's first week likewise: 40, 40.0 and '40' are week 40.
  season_start <- entry("kivund_season_start", sprintf(paste(
    "(start) AS CASE WHEN start IS NULL THEN NULL",
    "ELSE CASE CAST(start AS VARCHAR) %s",
    "ELSE CAST(error('%s ' || left(CAST(start AS VARCHAR), 20)",
    "|| CASE WHEN length(CAST(start AS VARCHAR)) > 20 THEN '...' ELSE '' END || '.') AS INTEGER) END END"),
    season_start_arms(decimals = TRUE), season_start_rule))
  d <- "CAST(d AS DATE)"
  f <- sprintf("%s(firstday)", q("kivund_firstday"))
  seasons <- Map(function(name, what) {
    entry(name, sprintf("(d, start) AS %s", season_part_expression(
      ops, d, what, sprintf("%s(start)", q("kivund_season_start")))))
  }, names(season_functions), season_functions, USE.NAMES = FALSE)
  grid <- function(what) {
    week_part_expression(ops, ops$start(d, f), what)
  }
  starts <- fixed_starts()
  c(
    list(firstday, season_start),
    Map(function(name, day) entry(name, sprintf("(d) AS %s", ops$start(d, day))), names(starts), starts,
        USE.NAMES = FALSE),
    list(entry("as_yearweek", sprintf("(d, firstday) AS %s", ops$start(d, f))),
    entry("week_label", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                                c(week_part_expression(ops, d, "label"), grid("label")))),
    entry("week_year", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                               c(week_part_expression(ops, d, "year"), grid("year")))),
    entry("week_number", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                                 c(week_part_expression(ops, d, "number"), grid("number")))),
    entry("week_end", sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                              c(week_part_expression(ops, d, "end"), grid("end"))))),
    seasons
  )
}

backend_duckdb <- list(
  classes = "duckdb_connection",
  quote = double_quotes,
  ops = list(
    calendar_year = function(d) sprintf("CAST(year(%s) AS INTEGER)", d),
    day_of_year = function(d) sprintf("CAST(dayofyear(%s) AS INTEGER)", d),
    # `/` divides in floating point; `//` is integer division.
    idiv = function(a, b) sprintf("(%s // %s)", a, b),
    four_digits = four_digits(function(x) sprintf("year(%s)", x), "VARCHAR"),
    last_short = "DATE '5881580-07-07'"
  ),
  functions = list(
    drivers = "DuckDB",
    catalogue = function(target) duckdb_catalogue(target$prefix),
    existing = duckdb_existing
  )
)
