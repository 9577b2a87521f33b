# PostgreSQL (RPostgres, RPostgreSQL; Redshift too, for week_sql()): its
# entry of sql_dialect_table, at the end of this file, and its week
# functions: the schemas they may go into, the catalogue of SQL functions,
# the functions of those names it finds, and creation with the names in the
# bodies bound to pg_catalog's.

#' @include sql-expressions.R
NULL

# The schemas of the system (pg_catalog, pg_toast, information_schema...)
# are no place for functions of a user's.
postgres_check_schema <- function(target) {
  name <- target$schema
  if (startsWith(name, "pg_") || name == "information_schema") {
    abort_argument(bullets(sprintf("Can't create week functions in the system schema %s.", quote_value(name)),
                           i = "Give `schema`, or put a schema of your own first on the search_path."),
                   "schema")
  }
  invisible()
}

# The server's version as PostgreSQL numbers it (150004 for 15.4), which
# chooses the form of the bodies.
postgres_version <- function(con) {
  as.integer(sql_query(con, "SELECT pg_catalog.current_setting('server_version_num') AS v")$v)
}

# The functions of the catalogue's names in the schema, each by its name
# and argument types: an overload is a function of its own.
postgres_existing <- function(target, catalogue) {
  found <- catalogue_rows(target, catalogue, paste(
    "SELECT p.proname AS name, pg_catalog.oidvectortypes(p.proargtypes) AS args,",
    "pg_catalog.obj_description(p.oid, 'pg_proc') AS comment",
    "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace",
    "WHERE n.nspname = %s AND p.proname IN (%s)"))
  key <- paste0(found$name, "(", found$args, ")")
  found_functions(found, key, key, found$comment)
}

postgres_types <- c(date = "date", integer = "integer", text = "text",
                    timestamp = "timestamp without time zone", timestamptz = "timestamp with time zone")

# Each function is one expression. From PostgreSQL 14 on, as a standard SQL
# body (RETURN ...), which PostgreSQL parses as the function is created,
# binding each function, operator and type it names for good, and still
# inlines into the queries that call it. Before 14, a body is text, parsed
# at each call on the caller's search_path: the functions then pin theirs
# with SET search_path, at the price of inlining.
postgres_catalogue <- function(prefix, version = 140000L) {
  standard_body <- !is.na(version) && version >= 140000L
  q <- function(name) paste0(prefix, name)
  # The weeks at the far ends of the range, computed in PL/pgSQL helpers
  # that the planner leaves as calls.
  far <- list(year = function(s) sprintf("%s(%s)", q("kivund_far_year"), s),
              number = function(s) sprintf("%s(%s)", q("kivund_far_number"), s),
              label = function(s) sprintf("%s(%s)", q("kivund_far_label"), s))
  ops <- sql_ops("postgres", safe = TRUE, far = far)
  long <- long_parts(ops)
  pin <- "SET search_path = pg_catalog, pg_temp"
  mark <- week_function_mark_sql()
  entries <- list()
  add <- function(name, args, returns, body, volatility = "IMMUTABLE", language = "sql") {
    types <- postgres_types[args]
    signature <- paste(names(args), types, collapse = ", ")
    identity <- paste0(q(name), "(", paste(types, collapse = ", "), ")")
    create <- if (language == "plpgsql") {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE plpgsql %s PARALLEL SAFE %s AS $body$ %s $body$",
              q(name), signature, postgres_types[[returns]], volatility, pin, body)
    } else if (standard_body) {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql %s PARALLEL SAFE RETURN %s",
              q(name), signature, postgres_types[[returns]], volatility, body)
    } else {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql %s PARALLEL SAFE %s AS $body$ SELECT %s $body$",
              q(name), signature, postgres_types[[returns]], volatility, pin, body)
    }
    entries[[length(entries) + 1L]] <<- list(
      name = q(name), bare = name,
      key = paste0(name, "(", paste(types, collapse = ", "), ")"),
      create = create,
      mark = sprintf("COMMENT ON FUNCTION %s IS %s", identity, mark),
      drop = sprintf("DROP FUNCTION %s", identity)
    )
  }

  # A whole-number argument's check: `kivund_<arg>(integer)` gives it back
  # when it is from 1 to `last`, else calls `kivund_<arg>_error(text)`, which
  # raises `message`. Immutable, so that the planner may inline the
  # functions that call it; it raises only on its input, and a constant
  # wrong value is then refused as the query is planned. What the error
  # helper is given is already short. (Its argument keeps the name it has
  # always had: PostgreSQL can't replace a function whose arguments it renames.)
  add_check <- function(helper, arg, last, message) {
    error <- paste0(helper, "_error")
    add(error, stats::setNames("text", arg), "integer", language = "plpgsql", body = paste(
      sprintf("BEGIN IF %s IS NULL THEN RETURN NULL; END IF;", arg),
      sprintf("RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = '%s ' || %s || '.';", message, arg),
      "END;"))
    add(helper, stats::setNames("integer", arg), "integer", sprintf(
      "CASE WHEN %1$s BETWEEN 1 AND %2$d THEN %1$s ELSE %3$s(CAST(%1$s AS text)) END",
      arg, last, q(error)))
  }
  add_check("kivund_firstday", "firstday", 7L, firstday_message)
  # A wrong name is quoted in the message by its first 20 characters.
  add("kivund_firstday", c(firstday = "text"), "integer", sprintf(paste(
    "CASE lower(firstday) %s ELSE %s(quote_literal(left(firstday, 20))",
    "|| CASE WHEN length(firstday) > 20 THEN '...' ELSE '' END) END"),
    firstday_arms(), q("kivund_firstday_error")))
  # A season's first week: an integer, 1 to 52.
  add_check("kivund_season_start", "start", 52L, season_start_rule)

  far_types <- c(year = "integer", number = "integer", label = "text")
  for (part in names(far_types)) {
    add(paste0("kivund_far_", part), c(s = "date"), far_types[[part]], language = "plpgsql",
        body = sprintf("BEGIN RETURN %s; END;", long[[part]]("s")))
  }

  # The date forms, then timestamps through them.
  starts <- fixed_starts()
  for (name in names(starts)) add(name, c(d = "date"), "date", ops$start("d", starts[[name]]))
  for (type in c("integer", "text")) {
    add("as_yearweek", c(d = "date", firstday = type), "date",
        ops$start("d", sprintf("%s(firstday)", q("kivund_firstday"))))
  }
  parts <- c(week_label = "text", week_year = "integer", week_number = "integer", week_end = "date")
  what <- c(week_label = "label", week_year = "year", week_number = "number", week_end = "end")
  returns <- function(name) if (name %in% names(parts)) parts[[name]] else "date"
  # The parts of a week start read `d` through a subtraction of dates, which
  # PostgreSQL refuses for infinities, as it does in every other function:
  # read directly, week_end('infinity') would be infinity and
  # week_number('-infinity') NULL.
  finite <- "(d - 0 * (d - DATE '1970-01-01'))"
  for (name in names(parts)) {
    add(name, c(d = "date"), parts[[name]], week_part_expression(ops, finite, what[[name]]))
  }
  season_start <- sprintf("%s(start)", q("kivund_season_start"))
  for (name in names(season_functions)) {
    add(name, c(d = "date", start = "integer"), "integer",
        season_part_expression(ops, finite, season_functions[[name]], season_start))
  }
  # The week that holds a date on a grid: its start, then the part.
  for (name in names(parts)) {
    for (ftype in c("integer", "text")) {
      add(name, c(d = "date", firstday = ftype), parts[[name]],
          sprintf("%s(%s(d, firstday))", q(name), q("as_yearweek")))
    }
  }
  # Timestamps through their dates, each function to its date form: the
  # cast is cheap enough for the planner to inline the whole.
  for (type in c("timestamp", "timestamptz")) {
    volatility <- if (type == "timestamptz") "STABLE" else "IMMUTABLE"
    for (name in c(names(starts), names(parts))) {
      add(name, c(d = type), returns(name),
          sprintf("%s(CAST(d AS date))", q(name)), volatility)
    }
    for (name in c("as_yearweek", names(parts))) {
      for (ftype in c("integer", "text")) {
        add(name, c(d = type, firstday = ftype), returns(name),
            sprintf("%s(CAST(d AS date), firstday)", q(name)), volatility)
      }
    }
    for (name in names(season_functions)) {
      add(name, c(d = type, start = "integer"), "integer",
          sprintf("%s(CAST(d AS date), start)", q(name)), volatility)
    }
  }
  entries
}

# Names in the bodies are bound as they are created: to pg_catalog's
# functions, operators and types, whatever the callers' search_path holds
# later.
postgres_create <- function(target, catalogue, existing) {
  create_in_transaction(target, catalogue, first = "SET LOCAL search_path = pg_catalog, pg_temp")
}

# PostgreSQL's dates begin on 4714-11-24 BC, Julian day 0, a Monday: days
# counted from it are never negative, so one `%` gives the position in the
# week. The shorter the expression, the more readily the planner inlines
# the functions built on it into one another.
backend_postgres <- list(
  classes = c("PostgreSQLConnection", "PqConnection", "RedshiftConnection", "PostgreSQL",
              "Redshift"),
  quote = double_quotes,
  ops = list(
    start = function(d, f) sprintf("(%1$s - ((%1$s - DATE '4714-11-24 BC') + (8 - %2$s)) %% 7)", d, f),
    # PostgreSQL counts 1 BC as year -1, while kivund, like ISO 8601,
    # counts it as year 0.
    # date_part() reads a date as a timestamp, in double precision: faster
    # than EXTRACT()'s numeric, but only up to 294276 AD, the timestamps'
    # range. The forms that hold to the dates' end use EXTRACT().
    calendar_year = function(d) {
      sprintf("(date_part('year', %1$s)::integer + CASE WHEN %1$s < DATE '0001-01-01' THEN 1 ELSE 0 END)", d)
    },
    day_of_year = function(d) sprintf("date_part('doy', %s)::integer", d),
    exact_year = function(d) {
      sprintf("(EXTRACT(YEAR FROM %1$s)::integer + CASE WHEN %1$s < DATE '0001-01-01' THEN 1 ELSE 0 END)", d)
    },
    exact_day_of_year = function(d) sprintf("EXTRACT(DOY FROM %s)::integer", d),
    label = wide_label("text"),
    four_digits = four_digits(function(x) sprintf("date_part('year', %s)::integer", x), "text"),
    # The last week start whose fourth day date_part() reads.
    last_short = "DATE '294276-12-28'"
  ),
  functions = list(
    drivers = "PostgreSQL (RPostgres, RPostgreSQL)",
    check_schema = postgres_check_schema,
    catalogue = function(target) postgres_catalogue(target$prefix, postgres_version(target$con)),
    existing = postgres_existing,
    create = postgres_create
  )
)
