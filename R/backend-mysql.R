# MariaDB and MySQL (RMariaDB): their entry of sql_dialect_table, at the
# end of this file, and their week functions: stored functions, their
# catalogue, the routines of those names found, and creating and dropping
# one committed statement at a time, with what was replaced restored on a
# failure.

#' @include sql-expressions.R
NULL

# A MySQL or MariaDB column as week_sql() reads it: dates (and date-times,
# and text MySQL reads as dates) from 0001-01-08 to 9999-12-24, whose weeks,
# whatever day they start on, lie whole within the engine's dates; NULL
# stays NULL. The bounds hold for every kind and firstday, which the
# expression doesn't know: a day of the calendar's first or last week is
# refused even in a kind whose week of it fits (0001-01-01 in ISO weeks). Anything else would
# come back as NULL with no more than a warning (a week past 9999-12-31,
# "2021-02-30"): a scalar subquery of two rows makes it an error of the
# query instead, the one error MySQL's expressions can raise; it runs only
# for those rows.
mysql_date <- function(column) {
  sprintf(paste("(CASE WHEN %1$s >= DATE '0001-01-08' AND %1$s < DATE '9999-12-25' THEN %1$s",
                "WHEN %1$s IS NULL THEN NULL ELSE (SELECT %1$s UNION ALL SELECT %1$s) END)"), column)
}

# RMySQL turns an error raised as rows are sent into a warning and the rows
# before it: a week function's error would become a shorter result.
mysql_check_connection <- function(con) {
  if (inherits(con, "MySQLConnection") && !inherits(con, "MariaDBConnection")) {
    abort_kivund(
      bullets(sprintf("Can't create week functions through %s.", describe_class(con)),
              x = "RMySQL reports an error raised part-way through a query as a warning and a shorter result.",
              i = "Connect with RMariaDB::MariaDB(), which serves MariaDB and MySQL."),
      "kivund_error_unsupported"
    )
  }
  invisible()
}

# The connection's default database, the schema of MariaDB and MySQL.
mysql_database <- function(con) sql_query(con, "SELECT DATABASE() AS s")$s

# RMariaDB commits each statement unless the caller has begun a
# transaction, and every CREATE and DROP of a routine commits what came
# before it. MariaDB says whether a transaction is open; MySQL has no such
# variable, and is asked by mysql_transaction_probe().
mysql_open_transaction <- function(con) {
  if (!grepl("MariaDB", sql_query(con, "SELECT VERSION() AS v")$v, fixed = TRUE)) {
    return(mysql_transaction_probe(con))
  }
  identical(as.integer(sql_query(con, "SELECT @@in_transaction AS t")$t), 1L)
}

# A transaction holds work when the server refuses to set the next
# transaction's characteristics, which it does only while one is under way:
# error 1568. (RMariaDB runs with autocommit off, and commits each statement
# itself outside the caller's transactions: a transaction that holds no
# work yet is no transaction to the server, and has nothing to lose.) What
# SET TRANSACTION sets holds for the next transaction only: an empty one
# takes it at once, so that the caller's next keeps the session's own.
mysql_transaction_probe <- function(con) {
  tryCatch({
    sql_run(con, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")
    sql_run(con, "START TRANSACTION")
    sql_run(con, "COMMIT")
    FALSE
  }, error = function(e) {
    if (!grepl("1568|transaction is in progress", conditionMessage(e))) stop(e)
    TRUE
  })
}

# The account running the call, as MariaDB writes a routine's DEFINER and
# a grantee: user@host and 'user'@'host'.
mysql_account <- function(con) sql_query(con, "SELECT CURRENT_USER() AS u")$u
mysql_grantee <- function(account) {
  at <- regexpr("@[^@]*$", account)
  sprintf("'%s'@'%s'", substr(account, 1L, at - 1L), substring(account, at + 1L))
}

# A database has no owner: it is others' when an account other than the
# caller's holds CREATE ROUTINE or ALTER ROUTINE on it, with which it can
# put routines of its own in the place of kivund's (a grant names a
# database by a pattern, where `_` and `%` are wildcards). The server
# shows the grants of other accounts only to an account that may read them
# (its administrators'); to others it shows their own.
mysql_check_schema <- function(target) {
  con <- target$con
  database <- literal(con, target$schema)
  known <- sql_query(con, sprintf(
    "SELECT COUNT(*) AS n FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = %s", database))$n
  if (!isTRUE(as.numeric(known) > 0)) abort_no_schema(target, "database")
  grants <- sql_query(con, sprintf(paste(
    "SELECT GRANTEE AS grantee FROM information_schema.SCHEMA_PRIVILEGES",
    "WHERE (TABLE_SCHEMA = %1$s OR %1$s LIKE TABLE_SCHEMA)",
    "AND PRIVILEGE_TYPE IN ('CREATE ROUTINE', 'ALTER ROUTINE')"), database))
  others <- setdiff(unique(grants$grantee), mysql_grantee(mysql_account(con)))
  refuse_controlled_schema(
    target,
    if (length(others)) sprintf("%s may create or change routines in it.", name_list(others)),
    "Create the functions in a database where only your account holds CREATE ROUTINE and ALTER ROUTINE: `CREATE DATABASE weeks`.",
    creators = others
  )
}

# Stored functions have one signature per name, and names that differ only
# in case are the same. Their owner is their DEFINER, compared as bytes:
# accounts whose names differ in case are different accounts.
mysql_existing <- function(target, catalogue) {
  found <- catalogue_rows(target, catalogue, paste(
    "SELECT ROUTINE_NAME AS name, ROUTINE_COMMENT AS comment, DEFINER AS owner,",
    "CAST(DEFINER AS BINARY) = CAST(CURRENT_USER() AS BINARY) AS owned",
    "FROM information_schema.ROUTINES",
    "WHERE ROUTINE_SCHEMA = %s AND ROUTINE_TYPE = 'FUNCTION' AND LOWER(ROUTINE_NAME) IN (%s)"))
  found_functions(found, found$name, tolower(found$name), found$name, found$comment, found$owner,
                  as.integer(found$owned) == 1L)
}

mysql_catalogue <- function(prefix) {
  ops <- sql_ops("mysql")
  q <- function(name) paste0(prefix, name)
  mark <- week_function_mark_sql()
  entry <- function(name, args, returns, body) {
    list(name = q(name), bare = name, key = name,
         create = sprintf(paste("CREATE FUNCTION %s(%s) RETURNS %s DETERMINISTIC NO SQL",
                                "SQL SECURITY INVOKER COMMENT %s %s"),
                          q(name), args, returns, mark, body),
         drop = sprintf("DROP FUNCTION %s", q(name)))
  }
  # firstday arrives as text: numbers as their digits. It is compared as
  # bytes, after LOWER(), so that the collation's rules (trailing spaces
  # ignored, accents ignored) accept nothing that R refuses.
  numbers <- stats::setNames(1:7, as.character(1:7))
  arms <- firstday_arms(c(numbers, firstday_names()))
  firstday <- entry("kivund_firstday", "firstday VARCHAR(64)", "INT", sprintf(paste(
    "BEGIN DECLARE day INT DEFAULT NULL; DECLARE message VARCHAR(200);",
    "IF firstday IS NULL THEN RETURN NULL; END IF;",
    "SET day = CASE BINARY LOWER(firstday) %s ELSE NULL END;",
    "IF day IS NULL THEN SET message = CONCAT('%s ', QUOTE(LEFT(firstday, 20)),",
    "IF(CHAR_LENGTH(firstday) > 20, '...', ''), '.');",
    "SIGNAL SQLSTATE '22023' SET MESSAGE_TEXT = message; END IF;",
    "RETURN day; END"), arms, firstday_message))
  # The names are looked up inline; only NULL and wrong values reach the
  # helper, whose calls cost MariaDB far more than a CASE.
  f <- sprintf("(CASE BINARY LOWER(firstday) %s ELSE %s(firstday) END)", arms, q("kivund_firstday"))
  # A season's first week, 1 to 52, as text (MariaDB hands 40 as '40').
  season_start <- entry("kivund_season_start", "start VARCHAR(64)", "INT", sprintf(paste(
    "BEGIN DECLARE first_week INT DEFAULT NULL; DECLARE message VARCHAR(200);",
    "IF start IS NULL THEN RETURN NULL; END IF;",
    "SET first_week = CASE BINARY start %s ELSE NULL END;",
    "IF first_week IS NULL THEN SET message = CONCAT('%s ', QUOTE(LEFT(start, 20)),",
    "IF(CHAR_LENGTH(start) > 20, '...', ''), '.');",
    "SIGNAL SQLSTATE '22023' SET MESSAGE_TEXT = message; END IF;",
    "RETURN first_week; END"), season_start_arms(), season_start_rule))
  # Read once, into a variable, for the expression that uses it twice.
  seasons <- Map(function(name, what) {
    entry(name, "d DATE, start VARCHAR(64)", "INT", sprintf(
      "BEGIN DECLARE first_week INT DEFAULT (CASE BINARY start %s ELSE %s(start) END); RETURN %s; END",
      season_start_arms(), q("kivund_season_start"), season_part_expression(ops, "d", what, "first_week")))
  }, names(season_functions), season_functions, USE.NAMES = FALSE)
  ret <- function(x) paste("RETURN", x)
  starts <- fixed_starts()
  c(
    list(firstday, season_start),
    Map(function(name, day) entry(name, "d DATE", "DATE", ret(ops$start("d", day))), names(starts),
        starts, USE.NAMES = FALSE),
    list(entry("as_yearweek", "d DATE, firstday VARCHAR(64)", "DATE", ret(ops$start("d", f))),
    entry("week_label", "d DATE", "VARCHAR(16)", ret(week_part_expression(ops, "d", "label"))),
    entry("week_year", "d DATE", "INT", ret(week_part_expression(ops, "d", "year"))),
    entry("week_number", "d DATE", "INT", ret(week_part_expression(ops, "d", "number"))),
    entry("week_end", "d DATE", "DATE", ret(week_part_expression(ops, "d", "end")))),
    seasons
  )
}

# MariaDB commits each CREATE and DROP of a routine as it runs. What this
# call replaces is read first (SHOW CREATE FUNCTION); on a failure
# part-way, the functions it created are dropped and the ones it had
# dropped are created again as they were, and the error is raised, with
# whatever could not be put back.
mysql_create <- function(target, catalogue, existing) {
  con <- target$con
  saved <- mysql_definitions(target, catalogue[existing$present])
  dropped <- character()
  created <- character()
  tryCatch({
    for (entry in catalogue) {
      if (entry$name %in% names(saved)) {
        sql_run(con, entry$drop)
        dropped <- c(dropped, entry$name)
      }
      sql_run(con, entry$create)
      created <- c(created, entry$name)
    }
  }, error = function(e) {
    left <- character()
    for (name in rev(created)) {
      tryCatch(sql_run(con, paste("DROP FUNCTION IF EXISTS", name)),
               error = function(failure) left[[name]] <<- conditionMessage(failure))
    }
    unrestored <- mysql_restore(target, saved[names(saved) %in% dropped])
    abort_unrestored(target, e, left, unrestored, saved)
  })
  invisible()
}

mysql_drop <- function(target, present) {
  con <- target$con
  saved <- mysql_definitions(target, present)
  done <- character()
  tryCatch({
    for (entry in present) {
      sql_run(con, entry$drop)
      done <- c(done, entry$name)
    }
  }, error = function(e) {
    abort_unrestored(target, e, character(), mysql_restore(target, saved[names(saved) %in% done]), saved)
  })
  invisible()
}

# The error that stopped a call part-way: raised as it came when all was
# put back; otherwise in an error that says what stays changed, the
# functions this call created that it couldn't drop again (`left`) and
# those it had dropped that it couldn't create again (`unrestored`), each
# by name with its error, and carries what mysql_definitions() read of
# those, to create them by hand.
abort_unrestored <- function(target, error, left, unrestored, saved) {
  if (!length(left) && !length(unrestored)) stop(error)
  lines <- c(sprintf("Not created again: %s (%s)", short_text(names(unrestored)), short_text(unrestored)),
             sprintf("Created and left: %s (%s)", short_text(names(left)), short_text(left)))
  abort_kivund(
    do.call(bullets, c(
      list(sprintf("Can't %s week functions in %s, nor put back all that the call had changed.",
                   target$action, quote_value(target$schema)),
           x = short_text(conditionMessage(error))),
      stats::setNames(as.list(lines), rep("x", length(lines))),
      list(i = paste("The condition's `definitions` holds, for each not created again, the statement",
                     "that creates it and the sql_mode to run it under, in its database."))
    )),
    "kivund_error_incomplete", parent = error, unrestored = names(unrestored), left = names(left),
    definitions = saved[names(unrestored)]
  )
}

# The CREATE statements of existing functions, by name, with the sql_mode
# each was created under, to restore them as they were.
mysql_definitions <- function(target, entries) {
  definitions <- lapply(entries, function(entry) {
    got <- sql_query(target$con, paste("SHOW CREATE FUNCTION", entry$name))
    statement <- got[["Create Function"]]
    if (!length(statement) || is.na(statement[[1L]])) {
      abort_kivund(bullets(sprintf("Can't read the definition of %s, which this call would replace.",
                                   short_text(entry$name)),
                           i = "The connection's user needs the right to read it (SHOW CREATE FUNCTION)."),
                   "kivund_error_unsupported")
    }
    list(statement = statement[[1L]], sql_mode = got[["sql_mode"]][[1L]])
  })
  stats::setNames(definitions, vapply(entries, function(e) e$name, ""))
}

# SHOW CREATE FUNCTION gives the statement without its database: it is run
# with the target database as the default, under the sql_mode the function
# had, and the default and the session's sql_mode put back. The functions
# that could not be created again, by name, with the error of each.
mysql_restore <- function(target, saved) {
  if (!length(saved)) return(character())
  con <- target$con
  current <- mysql_database(con)
  mode <- sql_query(con, "SELECT @@SESSION.sql_mode AS m")$m
  failed <- character()
  sql_run(con, paste("USE", target$quoted))
  for (name in names(saved)) {
    tryCatch({
      sql_run(con, paste("SET SESSION sql_mode =", literal(con, saved[[name]]$sql_mode)))
      sql_run(con, saved[[name]]$statement)
    }, error = function(e) failed[[name]] <<- conditionMessage(e))
  }
  sql_run(con, paste("SET SESSION sql_mode =", literal(con, mode)))
  if (length(current) && !is.na(current)) {
    sql_run(con, paste("USE", target$quote(current)))
  }
  failed
}

# WEEKDAY() counts from 0 on Monday; INTERVAL takes a number of days.
backend_mysql <- list(
  classes = c("MariaDBConnection", "MySQLConnection", "MySQL", "MariaDB"),
  quote = backticks,
  ops = list(
    # No cast of the column (it is read several times): one cast, of the
    # result, makes a DATETIME's week start a DATE. mysql_date() refuses
    # dates whose weeks leave the calendar.
    date = mysql_date,
    start = function(d, f) {
      sprintf("CAST(DATE_SUB(%s, INTERVAL %s DAY) AS DATE)", d,
              weekday_position(sprintf("WEEKDAY(%s)", d), 8L, f, zero_based = TRUE))
    },
    add_days = function(s, n) sprintf("DATE_ADD(%s, INTERVAL %d DAY)", s, n),
    calendar_year = function(d) sprintf("YEAR(%s)", d),
    day_of_year = function(d) sprintf("DAYOFYEAR(%s)", d),
    idiv = function(a, b) sprintf("(%s DIV %s)", a, b),
    label = function(year, number) sprintf("CONCAT(LPAD(%s, 4, '0'), '-W', LPAD(%s, 2, '0'))", year, number),
    four_digits = NULL
  ),
  functions = list(
    drivers = "MariaDB and MySQL (RMariaDB)",
    check_connection = mysql_check_connection,
    open_transaction = mysql_open_transaction,
    current_schema = mysql_database,
    check_schema = mysql_check_schema,
    no_current_schema = "The connection has no default database.",
    catalogue = function(target) mysql_catalogue(target$prefix),
    existing = mysql_existing,
    create = mysql_create,
    drop = mysql_drop
  )
)
