# DuckDB: its entry of sql_dialect_table, at the end of this file, and its
# week functions: macros, their catalogue, and the macros of those names it
# finds. Creating and dropping run in one transaction (the defaults of
# R/sql-functions.R).

#' @include sql-expressions.R
NULL

# The queries kivund sends name DuckDB's own functions through the system
# catalogue: a temporary macro of a user's named current_database() or
# duckdb_functions() would otherwise be found first.
duckdb_current_schema <- function(con) sql_query(con, "SELECT system.main.current_schema() AS s")$s

# Outside a transaction each statement runs in one of its own, with an id
# of its own; inside, both statements are in the caller's.
duckdb_open_transaction <- function(con) {
  query <- "SELECT system.main.txid_current() AS t"
  identical(sql_query(con, query)$t, sql_query(con, query)$t)
}

# A schema of the current database, where the macros go, must exist: the
# engine's own error would quote its name whole.
duckdb_check_schema <- function(target) {
  known <- sql_query(target$con, sprintf(paste(
    "SELECT count(*) AS n FROM system.main.duckdb_schemas()",
    "WHERE database_name = system.main.current_database() AND schema_name = %s"),
    literal(target$con, target$schema)))$n
  if (!isTRUE(as.numeric(known) > 0)) abort_no_schema(target, "schema")
}

# The functions of the catalogue's names in the schema of the current
# database: the database a connection's macros are created in, and the
# one whose macros are kivund's (DuckDB has no owners but that).
duckdb_existing <- function(target, catalogue) {
  found <- catalogue_rows(target, catalogue, paste(
    "SELECT function_name AS name, function_type AS type, comment FROM system.main.duckdb_functions()",
    "WHERE schema_name = %s AND database_name = system.main.current_database() AND function_name IN (%s)"))
  # A macro holds all its overloads under one name; a DuckDB function of
  # another type under that name is not kivund's.
  found <- unique(found)
  comment <- ifelse(found$type == "macro", as.character(found$comment), NA_character_)
  found_functions(found, found$name, found$name, found$name, comment, NA, TRUE)
}

# DuckDB looks up the functions a macro calls when the macro runs, on the
# caller's search_path, temporary macros first: a `year()` macro of someone
# else's, in a schema the caller's path puts first, would change the weeks.
# Its operators are functions too (`+` is add(), `%` mod(), `||` concat(),
# `[...]` list_value()), which a macro named like the operator replaces.
# So the bodies write no operator but comparisons, and call every built-in
# by name in the system catalogue, found there whatever the path; kivund's
# own helpers are called by catalog and schema (duckdb_catalogue()).
duckdb_system_functions <- c("abs", "add", "concat", "dayofweek", "dayofyear", "divide", "error", "isodow",
                             "left", "length", "list_extract", "list_position", "list_transform",
                             "list_value", "lower", "lpad", "mod", "printf",
                             "regexp_full_match", "split_part", "strftime", "struct_extract", "struct_pack",
                             "subtract", "year")
duckdb_builtins <- function(sql) {
  pattern <- sprintf("(?<![.\\w\"])(%s)\\(", paste(duckdb_system_functions, collapse = "|"))
  gsub(pattern, "system.main.\\1(", sql, perl = TRUE)
}

# The database the macros go into, by the name DuckDB gives it now.
duckdb_catalog <- function(con) sql_query(con, "SELECT system.main.current_database() AS c")$c

# The macros. Each week rule reads one value, the week's fourth day (its
# first day plus three; kivund_fourth_day()), through DuckDB's own year(),
# dayofyear() and strftime(), exact on all its dates; only labels outside
# the years 0 to 9999 are written out, in kivund_label(). A macro is
# expanded, argument by argument, into every query that calls it, so each
# reads its argument a few times at most, and calls in one another stay
# small to bind.
duckdb_catalogue <- function(target) {
  prefix <- target$prefix
  catalog <- duckdb_catalog(target$con)
  q <- function(name) paste0(prefix, name)
  # kivund's macros, as the bodies call them: by catalog and schema, as
  # created, so that a temporary macro, or one in a database attached and
  # made the default, of the same name is never called in their place.
  k <- function(name, ...) {
    sprintf("%s.%s%s(%s)", target$quote(catalog), prefix, name, paste(c(...), collapse = ", "))
  }
  mark <- week_function_mark_sql()
  entry <- function(name, definitions) {
    definitions <- duckdb_builtins(definitions)
    list(name = q(name), bare = name, key = name,
         create = sprintf("CREATE OR REPLACE MACRO %s%s", q(name), paste(definitions, collapse = ", ")),
         mark = sprintf("COMMENT ON MACRO %s IS %s", q(name), mark),
         drop = sprintf("DROP MACRO %s", q(name)))
  }
  texts <- function(x) sprintf("list_value(%s)", paste0("'", x, "'", collapse = ", "))
  # A wrong value, named and quoted by its first 20 characters, as DuckDB's
  # error().
  refuse <- function(value, rule) {
    text <- sprintf("CAST(%s AS VARCHAR)", value)
    sprintf("CAST(error(concat('%s ', left(%s, 20), CASE WHEN length(%s) > 20 THEN '...' ELSE '' END, '.')) AS INTEGER)",
            rule, text, text)
  }
  # Macros are untyped: firstday is read as text, so that 3, 3.0, '3' and
  # 'wed' all work.
  numbers <- stats::setNames(1:7, as.character(1:7))
  decimals <- stats::setNames(1:7, paste0(1:7, ".0"))
  days <- c(numbers, decimals, firstday_names())
  firstday <- entry("kivund_firstday", sprintf(
    "(firstday) AS CASE WHEN firstday IS NULL THEN NULL ELSE coalesce(list_extract(list_value(%s), list_position(%s, lower(CAST(firstday AS VARCHAR)))), %s) END",
    paste(days, collapse = ", "), texts(names(days)), refuse("firstday", firstday_message)))
  # A season's first week likewise: 40, 40.0 and '40' are week 40.
  season_start <- entry("kivund_season_start", sprintf(paste(
    "(start) AS CASE WHEN start IS NULL THEN NULL",
    "WHEN regexp_full_match(CAST(start AS VARCHAR), '([1-9]|[1-4][0-9]|5[0-2])([.]0)?')",
    "THEN CAST(split_part(CAST(start AS VARCHAR), '.', 1) AS INTEGER) ELSE %s END"),
    refuse("start", season_start_rule)))

  # The week that starts on `s`: its fourth day. The weeks that start on
  # the last three days of DuckDB's range have none; the last day stands
  # in, of the same year and week number.
  fourth_day <- entry("kivund_fourth_day",
                      "(s) AS CASE WHEN s > DATE '5881580-07-07' THEN DATE '5881580-07-10' ELSE add(s, 3) END")
  # The week number of a week's fourth day t: t's rank in its year.
  number <- entry("kivund_week_number", "(t) AS CAST(divide(add(dayofyear(t), 6), 7) AS INTEGER)")
  # A value read once: `body` of x, the value of `value`. A macro's
  # argument is pasted in wherever the body names it, and bound there
  # again; a lambda's is bound once.
  once <- function(value, body) {
    sprintf("list_extract(list_transform(list_value(%s), lambda x: %s), 1)", value, body)
  }
  # "YYYY-Www" as R writes it: years outside 0 to 9999 as a sign and four
  # digits or more, in kivund_far_label().
  far_label <- entry("kivund_far_label", sprintf(
    "(t) AS %s", once("t", sprintf(
      "printf('%%s%%04d-W%%02d', CASE WHEN x < DATE '0000-01-01' THEN '-' ELSE '+' END, abs(year(x)), %s)",
      k("kivund_week_number", "x")))))
  label <- entry("kivund_label", sprintf(paste(
    "(t) AS CASE WHEN t BETWEEN DATE '0000-01-01' AND DATE '9999-12-31'",
    "THEN concat(strftime(t, '%%Y-W'), lpad(CAST(%s AS VARCHAR), 2, '0')) ELSE %s END"),
    k("kivund_week_number", "t"), k("kivund_far_label", "t")))
  # The season parts of the week whose fourth day is t, for seasons that
  # start at week w: the week-year its season starts in, its place there.
  # Both are read once, as the fields t and w of x: the lambda's body names
  # nothing of the caller's.
  t <- "struct_extract(x, 't')"
  w <- "struct_extract(x, 'w')"
  season <- function(body) once("struct_pack(t := t, w := w)", body)
  x_number <- k("kivund_week_number", t)
  season_year <- entry("kivund_season_year", sprintf("(t, w) AS %s", season(sprintf(
    "CAST(subtract(year(%1$s), CASE WHEN %2$s < %3$s THEN 1 WHEN %2$s >= %3$s THEN 0 END) AS INTEGER)",
    t, x_number, w))))
  # The weeks of the week-year before the one of the week whose fourth day
  # is t, 52 or 53.
  before <- entry("kivund_weeks_before", sprintf("(t) AS %s", weeks_of_year_before(
    "year(t)", "dayofyear(t)", remainder = function(x, k) sprintf("mod(%s, %d)", x, k),
    minus = function(x, k) sprintf("subtract(%s, %d)", x, k))))
  season_week <- entry("kivund_season_week", sprintf("(t, w) AS %s", season(sprintf(
    "CAST(add(subtract(%1$s, %2$s), CASE WHEN %1$s < %2$s THEN add(%3$s, 1) ELSE 1 END) AS INTEGER)",
    x_number, w, k("kivund_weeks_before", t)))))

  # The week start of a date d on the grid of firstday f: d less its
  # position in its week (isodow(): 1 on Monday to 7 on Sunday; dayofweek():
  # 0 on Sunday to 6 on Saturday, the position in a Sunday week, with no
  # remainder to take).
  start <- function(d, f) {
    isodow <- sprintf("isodow(%s)", d)
    position <- if (identical(f, "1")) sprintf("subtract(%s, 1)", isodow) else
      if (identical(f, "7")) sprintf("dayofweek(%s)", d) else
      sprintf("mod(add(%s, %s), 7)", isodow,
              if (grepl("^[1-7]$", f)) (7L - as.integer(f)) %% 7L else sprintf("subtract(7, %s)", f))
    sprintf("subtract(%s, CAST(%s AS INTEGER))", d, position)
  }
  d <- "CAST(d AS DATE)"
  f <- k("kivund_firstday", "firstday")
  parts <- list(
    label = function(s) k("kivund_label", k("kivund_fourth_day", s)),
    year = function(s) sprintf("CAST(year(%s) AS INTEGER)", k("kivund_fourth_day", s)),
    number = function(s) k("kivund_week_number", k("kivund_fourth_day", s)),
    end = function(s) sprintf("add(%s, 6)", s)
  )
  # Each part of a week start, and of the week that holds a date on a grid
  # (its start read once: it holds firstday's lookup).
  part <- function(name, what) {
    entry(name, sprintf(c("(d) AS %s", "(d, firstday) AS %s"),
                        c(parts[[what]](d), once(k("as_yearweek", "d", "firstday"), parts[[what]]("x")))))
  }
  seasons <- Map(function(name, helper) {
    entry(name, sprintf("(d, start) AS %s", k(helper, k("kivund_fourth_day", d),
                                               k("kivund_season_start", "start"))))
  }, names(season_functions), c("kivund_season_year", "kivund_season_week"), USE.NAMES = FALSE)
  starts <- fixed_starts()
  c(
    list(firstday, season_start, fourth_day, number, far_label, label, season_year, before, season_week),
    Map(function(name, day) entry(name, sprintf("(d) AS %s", start(d, day))), names(starts), starts,
        USE.NAMES = FALSE),
    list(entry("as_yearweek", sprintf("(d, firstday) AS %s", start(d, f))),
         part("week_label", "label"), part("week_year", "year"), part("week_number", "number"),
         part("week_end", "end")),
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
    four_digits = four_digits(function(x) sprintf("year(%s)", x), "VARCHAR")
  ),
  functions = list(
    drivers = "DuckDB",
    open_transaction = duckdb_open_transaction,
    current_schema = duckdb_current_schema,
    check_schema = duckdb_check_schema,
    catalogue = duckdb_catalogue,
    existing = duckdb_existing
  )
)
