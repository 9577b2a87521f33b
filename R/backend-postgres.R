# PostgreSQL (RPostgres, RPostgreSQL; Redshift too, for week_sql()): its
# entry of sql_dialect_table, at the end of this file, and its week
# functions: the schemas they may go into, the catalogue of SQL functions,
# the functions of those names it finds, and creation with the names in the
# bodies bound to pg_catalog's.

#' @include sql-expressions.R
NULL

# Every query kivund sends PostgreSQL itself names pg_catalog's functions,
# tables and operators (OPERATOR(pg_catalog.=)) in full: a caller's
# search_path may list a schema of someone else's before pg_catalog, and
# with it an `=` or a current_schema() of theirs. The statements that create
# and drop run with the path fixed first, to pg_catalog's types and
# functions alone.
postgres_pin <- "SET LOCAL search_path = pg_catalog, pg_temp"

# Outside a transaction block each statement is a transaction of its own,
# begun when it is: two statements see two start times. Inside a block, both
# see the block's.
postgres_open_transaction <- function(con) {
  query <- "SELECT CAST(pg_catalog.transaction_timestamp() AS pg_catalog.text) AS t"
  identical(sql_query(con, query)$t, sql_query(con, query)$t)
}

postgres_current_schema <- function(con) sql_query(con, "SELECT pg_catalog.current_schema() AS s")$s

# The schemas of the system (pg_catalog, pg_toast, information_schema...)
# are no place for functions of a user's; and the functions go only into a
# schema that the role creating them owns and that no other role may
# create in (the secure schema pattern): whoever owns the schema, or may
# create in it, can replace the functions that everyone's weekly counts
# run, and, between kivund's reading of the catalogue and its DROP, put a
# function of their own in the place of one of kivund's: dropping is
# refused there too.
postgres_check_schema <- function(target) {
  name <- target$schema
  if (startsWith(name, "pg_") || name == "information_schema") {
    abort_argument(bullets(sprintf("Can't %s week functions in the system schema %s.", target$action,
                                   quote_value(name)),
                           i = "Give `schema`, or put a schema of your own first on the search_path."),
                   "schema")
  }
  postgres_check_control(target)
}

# The schema's owner, whether it is the role running the call (the
# public schema of PostgreSQL 15 on is owned by pg_database_owner, which
# stands for the database's owner), and the other roles that may create in
# it (PUBLIC for everyone) or act as its owner (members of the owning
# role); superusers may do anything anywhere, and aren't listed.
postgres_check_control <- function(target) {
  con <- target$con
  schema <- literal(con, target$schema)
  found <- sql_query(con, sprintf(paste(
    "SELECT pg_catalog.pg_get_userbyid(n.nspowner) AS owner, CURRENT_USER AS caller,",
    "(n.nspowner OPERATOR(pg_catalog.=) u.oid OR",
    "(pg_catalog.pg_get_userbyid(n.nspowner) OPERATOR(pg_catalog.=) 'pg_database_owner'",
    "AND d.datdba OPERATOR(pg_catalog.=) u.oid)) AS owned",
    "FROM pg_catalog.pg_namespace n, pg_catalog.pg_roles u, pg_catalog.pg_database d",
    "WHERE n.nspname OPERATOR(pg_catalog.=) %s AND u.rolname OPERATOR(pg_catalog.=) CURRENT_USER",
    "AND d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database()"), schema))
  if (!NROW(found)) abort_no_schema(target, "schema")
  creators <- sql_query(con, sprintf(paste(
    "SELECT CASE WHEN a.grantee OPERATOR(pg_catalog.=) 0 THEN 'PUBLIC'",
    "ELSE CAST(pg_catalog.pg_get_userbyid(a.grantee) AS pg_catalog.text) END AS role",
    "FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a",
    "WHERE n.nspname OPERATOR(pg_catalog.=) %1$s AND a.privilege_type OPERATOR(pg_catalog.=) 'CREATE'",
    "AND a.grantee OPERATOR(pg_catalog.<>) n.nspowner AND (SELECT r.rolsuper",
    "FROM pg_catalog.pg_roles r WHERE r.oid OPERATOR(pg_catalog.=) a.grantee) IS NOT TRUE",
    "UNION SELECT CAST(r.rolname AS pg_catalog.text) FROM pg_catalog.pg_namespace n, pg_catalog.pg_roles r",
    "WHERE n.nspname OPERATOR(pg_catalog.=) %1$s AND r.oid OPERATOR(pg_catalog.<>) n.nspowner",
    "AND r.rolname OPERATOR(pg_catalog.<>) CURRENT_USER AND NOT r.rolsuper",
    "AND pg_catalog.pg_has_role(r.oid, n.nspowner, 'MEMBER')"), schema))$role
  owner <- found$owner[[1L]]
  creators <- unique(creators)
  owned <- isTRUE(as.logical(found$owned[[1L]]))
  refuse_controlled_schema(
    target,
    c(if (!owned) sprintf("It is owned by %s, not by %s.", short_text(owner), short_text(found$caller[[1L]])),
      if (length(creators)) sprintf("%s may create in it.", name_list(creators))),
    "Create the functions in a schema of your own, which no other role may create in: `CREATE SCHEMA weeks`.",
    owner = owner, creators = creators
  )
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
    "pg_catalog.obj_description(p.oid, 'pg_proc') AS comment,",
    "pg_catalog.pg_get_userbyid(p.proowner) AS owner,",
    "p.proowner OPERATOR(pg_catalog.=) (SELECT r.oid FROM pg_catalog.pg_roles r",
    "WHERE r.rolname OPERATOR(pg_catalog.=) CURRENT_USER) AS owned",
    "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n",
    "ON n.oid OPERATOR(pg_catalog.=) p.pronamespace",
    "WHERE n.nspname OPERATOR(pg_catalog.=) %s",
    "AND p.proname OPERATOR(pg_catalog.=) ANY (CAST(ARRAY[%s] AS pg_catalog.name[]))"))
  key <- paste0(found$name, "(", found$args, ")")
  found_functions(found, found$name, key, key, found$comment, found$owner, found$owned)
}

# A body as a dollar-quoted string, with a tag the body doesn't hold: the
# schema's name, which the body may contain, can't end the quote.
dollar_quote <- function(body) {
  tag <- "$kivund$"
  n <- 0L
  while (grepl(tag, body, fixed = TRUE)) {
    n <- n + 1L
    tag <- sprintf("$kivund%d$", n)
  }
  paste(tag, body, tag)
}

postgres_types <- c(date = "date", integer = "integer", text = "text",
                    timestamp = "timestamp without time zone", timestamptz = "timestamp with time zone",
                    varchar = "character varying", bigint = "bigint", numeric = "numeric",
                    double = "double precision")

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
  # that the planner leaves as calls: the parts of a week start, the day
  # of the year of its fourth day, the weeks of the week-year before.
  far_types <- c(year = "integer", number = "integer", label = "text", fourth_day = "integer",
                 weeks_before = "integer")
  far <- lapply(stats::setNames(nm = names(far_types)), function(part) {
    function(s) sprintf("%s(%s)", q(paste0("kivund_far_", part)), s)
  })
  ops <- sql_ops("postgres", safe = TRUE, far = far)
  long <- long_parts(ops)
  # The far weeks' weeks of the year before, from the far helpers above.
  long$weeks_before <- function(s) weeks_before_expression(ops, far$year(s), far$fourth_day(s))
  # Whether the year before a week's is a leap year, from its last day:
  # the week's fourth day t less t's day of the year. That day exists from
  # the second year of the range on.
  ops$weeks_before <- function(s) {
    t <- ops$add_days(s, 3L)
    day <- ops$day_of_year(t)
    short <- weeks_before_expression(ops, NULL, day,
                                     leap = sprintf("%s = 366", ops$day_of_year(sprintf("(%s - %s)", t, day))))
    sprintf("(CASE WHEN %s BETWEEN DATE '4713-01-01 BC' AND %s THEN %s ELSE %s END)", s, ops$last_short,
            short, far$weeks_before(s))
  }
  pin <- "SET search_path = pg_catalog, pg_temp"
  mark <- week_function_mark_sql()
  entries <- list()
  add <- function(name, args, returns, body, volatility = "IMMUTABLE", language = "sql") {
    types <- postgres_types[args]
    signature <- paste(names(args), types, collapse = ", ")
    identity <- paste0(q(name), "(", paste(types, collapse = ", "), ")")
    create <- if (language == "plpgsql") {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE plpgsql %s PARALLEL SAFE %s AS %s",
              q(name), signature, postgres_types[[returns]], volatility, pin, dollar_quote(body))
    } else if (standard_body) {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql %s PARALLEL SAFE RETURN %s",
              q(name), signature, postgres_types[[returns]], volatility, body)
    } else {
      sprintf("CREATE OR REPLACE FUNCTION %s(%s) RETURNS %s LANGUAGE sql %s PARALLEL SAFE %s AS %s",
              q(name), signature, postgres_types[[returns]], volatility, pin, dollar_quote(paste("SELECT", body)))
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

  # Each refuses an infinite date, as the subtraction of dates does.
  for (part in names(far_types)) {
    add(paste0("kivund_far_", part), c(s = "date"), far_types[[part]], language = "plpgsql",
        body = sprintf("BEGIN PERFORM s - DATE '1970-01-01'; RETURN %s; END;", long[[part]]("s")))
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
  # The label reads `d` as it is: an infinite date, outside the years it
  # writes itself, goes to kivund_far_label(), which refuses it. The planner
  # pastes the argument in wherever the body names it, so a label of a
  # week computed in the same call, week_label(as_isoweek(d)), computes the
  # week five times rather than ten.
  for (name in names(parts)) {
    add(name, c(d = "date"), parts[[name]],
        week_part_expression(ops, if (name == "week_label") "d" else finite, what[[name]]))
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
  postgres_overloads(add, q)
  entries
}

# A call goes to the function whose argument types match it best, among
# those of its name in every schema of the caller's search_path; only
# between functions of the same argument types does the earlier schema
# win. A week_label(text) in a schema later on the path would take
# week_label('2021-01-04') (a literal in quotes is text to it) from
# kivund's week_label(date). So the functions take, besides dates and
# timestamps, what ordinary calls give them: text (literals in quotes, text
# columns) and varchar (columns) for the date; varchar, bigint, numeric and
# double precision (R's numbers) for firstday and start, besides integer
# and text. Each reads its arguments as R does or refuses them, and hands
# them on to the function of date and integer (or text) arguments:
#   a date in text   "YYYY-MM-DD" only, as week_days_covered() reads it;
#                    other text is an error that quotes it (PostgreSQL's
#                    own date reading follows DateStyle, and takes
#                    'today')
#   a number         a whole number in range, as R takes 3 or 40; 3.5 and
#                    NaN are refused
#   start as text    refused, as R refuses "40"
# `add` and `q` are postgres_catalogue()'s.
postgres_overloads <- function(add, q) {
  short <- function(x) sprintf("left(%1$s, 20) || CASE WHEN length(%1$s) > 20 THEN '...' ELSE '' END", x)
  add("kivund_date_error", c(d = "text"), "date", language = "plpgsql", body = paste(
    "BEGIN IF d IS NULL THEN RETURN NULL; END IF;",
    sprintf("RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = '%s ' || d || '.';", date_text_rule),
    "END;"))
  add("kivund_date", c(d = "text"), "date", sprintf(paste(
    "CASE WHEN d ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$'",
    "THEN make_date(CAST(substr(d, 1, 4) AS integer), CAST(substr(d, 6, 2) AS integer),",
    "CAST(substr(d, 9, 2) AS integer)) ELSE %s(quote_literal(%s)) END"),
    q("kivund_date_error"), short("d")))
  whole <- function(helper, arg, last) {
    add(helper, stats::setNames("numeric", arg), "integer", sprintf(paste(
      "CASE WHEN %1$s BETWEEN 1 AND %2$d AND %1$s = trunc(%1$s) THEN CAST(%1$s AS integer)",
      "ELSE %3$s(%4$s) END"), arg, last, q(paste0(helper, "_error")), short(sprintf("CAST(%s AS text)", arg))))
  }
  whole("kivund_firstday", "firstday", 7L)
  whole("kivund_season_start", "start", 52L)
  add("kivund_season_start", c(start = "text"), "integer",
      sprintf("%s(quote_literal(%s))", q("kivund_season_start_error"), short("start")))

  date_types <- c("date", "timestamp", "timestamptz", "text", "varchar")
  date_of <- c(date = "d", timestamp = "CAST(d AS date)", timestamptz = "CAST(d AS date)",
               text = sprintf("%s(d)", q("kivund_date")),
               varchar = sprintf("%s(CAST(d AS text))", q("kivund_date")))
  volatility <- function(type) if (type == "timestamptz") "STABLE" else "IMMUTABLE"
  number_types <- c("bigint", "numeric", "double")
  second_types <- c("integer", "text", "varchar", number_types)
  as_whole <- function(helper, arg) sprintf("%s(CAST(%s AS numeric))", q(helper), arg)
  firstday_of <- c(integer = "firstday", text = "firstday", varchar = "CAST(firstday AS text)",
                   stats::setNames(rep(as_whole("kivund_firstday", "firstday"), 3), number_types))
  start_of <- c(integer = "start",
                stats::setNames(rep(sprintf("%s(CAST(start AS text))", q("kivund_season_start")), 2),
                                c("text", "varchar")),
                stats::setNames(rep(as_whole("kivund_season_start", "start"), 3), number_types))
  returns <- c(as_isoweek = "date", as_epiweek = "date", as_yearweek = "date", week_label = "text",
               week_year = "integer", week_number = "integer", week_end = "date",
               week_season_year = "integer", week_of_season = "integer")
  # Those the catalogue has already: dates and timestamps, with an integer
  # or a text firstday and an integer start.
  made <- function(d, second) d %in% c("date", "timestamp", "timestamptz") && second %in% c("integer", "text")
  for (name in c(names(fixed_starts()), "week_label", "week_year", "week_number", "week_end")) {
    for (d in c("text", "varchar")) {
      add(name, c(d = d), returns[[name]], sprintf("%s(%s)", q(name), date_of[[d]]), volatility(d))
    }
  }
  for (name in c("as_yearweek", "week_label", "week_year", "week_number", "week_end")) {
    for (d in date_types) {
      for (f in second_types) {
        if (made(d, f)) next
        add(name, c(d = d, firstday = f), returns[[name]],
            sprintf("%s(%s, %s)", q(name), date_of[[d]], firstday_of[[f]]), volatility(d))
      }
    }
  }
  for (name in names(season_functions)) {
    for (d in date_types) {
      for (s in second_types) {
        if (made(d, s) && s == "integer") next
        add(name, c(d = d, start = s), returns[[name]],
            sprintf("%s(%s, %s)", q(name), date_of[[d]], start_of[[s]]), volatility(d))
      }
    }
  }
}

# Names in the bodies are bound as they are created: to pg_catalog's
# functions, operators and types, whatever the callers' search_path holds
# later.
postgres_create <- function(target, catalogue, existing) {
  # What this call doesn't replace is created with CREATE FUNCTION alone: a
  # function of the same name and arguments that appeared since the
  # catalogue was read stops the call rather than being replaced.
  fresh <- !existing$present
  catalogue[fresh] <- lapply(catalogue[fresh], function(entry) {
    entry$create <- sub("^CREATE OR REPLACE ", "CREATE ", entry$create)
    entry
  })
  create_in_transaction(target, catalogue, first = postgres_pin)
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
    open_transaction = postgres_open_transaction,
    current_schema = postgres_current_schema,
    check_schema = postgres_check_schema,
    catalogue = function(target) postgres_catalogue(target$prefix, postgres_version(target$con)),
    existing = postgres_existing,
    create = postgres_create,
    drop = function(target, present) drop_in_transaction(target, present, first = postgres_pin)
  )
)
