# The SQL of the engines that can't run here (SQL Server, Spark SQL,
# BigQuery, Snowflake), read as their manuals define its functions: each
# expression is rewritten into R, with R stand-ins for the engine's
# functions (weekday conventions, argument orders, integer division), and
# evaluated on the days exactness_days() gives (every day of 1900 to 2100
# in CI). A wrong weekday base or argument
# order shows as wrong weeks, as it would in the engine.

skip_if_not_installed("DBI")

# R stand-ins, by the names each dialect writes.
wday <- function(d) as.POSIXlt(d)$wday                  # 0 Sunday .. 6 Saturday
yday <- function(d) as.POSIXlt(d)$yday + 1L
year_of <- function(d) as.POSIXlt(d)$year + 1900L
# NULL is NA. Most SQL functions give NULL for a NULL argument.
null_in_null_out <- function(f) {
  function(...) {
    out <- f(...)
    out[Reduce(`|`, lapply(list(...), is.na))] <- NA
    out
  }
}
pad <- null_in_null_out(function(x, n, p) {
  x <- as.character(x)
  # The SQL lpad() fills on the left and cuts to n characters.
  substr(paste0(strrep(p, pmax(0, n - nchar(x))), x), 1, n)
})
concat <- null_in_null_out(paste0)
sql_functions <- list(
  # SQL Server
  DATEADD = function(unit, n, d) { stopifnot(deparse(substitute(unit)) == "day"); d + n },
  DATEDIFF = function(unit, a, b) { stopifnot(deparse(substitute(unit)) == "day"); as.integer(b - a) },
  DATEPART = function(unit, d) { stopifnot(deparse(substitute(unit)) == "dayofyear"); yday(d) },
  # CONCAT() reads NULL as ''; `+` joins text, NULL if either side is.
  YEAR = year_of, CONCAT = function(...) do.call(paste0, lapply(list(...), function(x) ifelse(is.na(x), "", x))),
  `+` = function(e1, e2) {
    if (missing(e2)) return(e1)
    if (is.character(e1) || is.character(e2)) concat(e1, e2) else base::`+`(e1, e2)
  },
  RIGHT = function(s, n) substr(s, nchar(s) - n + 1, nchar(s)),
  # Spark SQL: dayofweek() is 1 on Sunday; date_sub(d, n), date_add(d, n).
  date_sub = function(d, n) d - n, date_add = function(d, n) d + n,
  dayofweek = function(d) wday(d) + 1L, year = year_of, dayofyear = yday,
  concat = concat, lpad = pad,
  # BigQuery: EXTRACT(DAYOFWEEK) is 1 on Sunday; DATE_SUB(d, INTERVAL n DAY).
  DATE_SUB = function(d, n) d - n, DATE_ADD = function(d, n) d + n,
  extract_DAYOFWEEK = function(d) wday(d) + 1L, extract_YEAR = year_of,
  extract_DAYOFYEAR = yday, MOD = function(a, b) a %% b, DIV = function(a, b) a %/% b,
  # FORMAT() gives NULL for a NULL argument to %d.
  FORMAT = null_in_null_out(function(format, ...) sprintf(format, ...)),
  # Snowflake: DAYOFWEEKISO() is 1 on Monday.
  DAYOFWEEKISO = function(d) (wday(d) + 6L) %% 7L + 1L, DAYOFYEAR = yday,
  LPAD = pad, FLOOR = floor,
  # Spark's if() and Snowflake's IFF(): the else branch for a NULL test.
  sql_if = function(test, yes, no) ifelse(!is.na(test) & test, yes, no),
  IFF = function(test, yes, no) ifelse(!is.na(test) & test, yes, no),
  abs = abs, ABS = abs, greatest = pmax, GREATEST = pmax,
  length = null_in_null_out(nchar), LENGTH = null_in_null_out(nchar),
  cast_DATE = function(x) if (is.character(x)) as.Date(x) else x,
  cast_INT = as.integer, cast_INTEGER = as.integer, cast_STRING = as.character,
  cast_VARCHAR = as.character,
  `%||%` = concat
)

# Rewrites CAST(x AS T) as cast_T(x), at any depth.
rewrite_casts <- function(text) {
  repeat {
    start <- regexpr("CAST(", text, fixed = TRUE)
    if (start < 0) return(text)
    chars <- strsplit(text, "")[[1]]
    depth <- 0
    as_at <- NA
    for (i in (start + 4):length(chars)) {
      if (chars[i] == "(") depth <- depth + 1
      if (chars[i] == ")") depth <- depth - 1
      if (depth == 1 && is.na(as_at) && substr(text, i, i + 3) == " AS ") as_at <- i
      if (depth == 0) break
    }
    type <- substr(text, as_at + 4, i - 1)
    inner <- substr(text, start + 5, as_at - 1)
    text <- paste0(substr(text, 1, start - 1), "cast_", type, "(", inner, ")",
                   substr(text, i + 1, nchar(text)))
  }
}

# The SQL as R code: outside string literals, operators become R's.
sql_as_r <- function(sql, dialect) {
  parts <- strsplit(sql, "'", fixed = TRUE)[[1]]
  code <- seq(1, length(parts), by = 2)
  parts[code] <- vapply(parts[code], function(p) {
    p <- gsub("(\\[onset\\]|`onset`|\"onset\")", "onset", p)
    p <- gsub("EXTRACT\\((\\w+) FROM ", "extract_\\1(", p)
    p <- gsub("INTERVAL ", "", p, fixed = TRUE)
    p <- gsub(" DAY)", ")", p, fixed = TRUE)
    p <- gsub("%", "%%", p, fixed = TRUE)
    p <- gsub("||", "%||%", p, fixed = TRUE)
    p <- gsub("\\bif\\(", "sql_if(", p)
    p <- gsub(" div ", " %/% ", p, fixed = TRUE)
    # SQL Server's `/` divides integers as integers.
    if (dialect == "mssql") p <- gsub(" / ", " %/% ", p, fixed = TRUE)
    p
  }, "")
  rewrite_casts(paste(parts, collapse = "'"))
}

test_that("the generated SQL of SQL Server, Spark SQL, BigQuery and Snowflake gives kivund's weeks", {
  days <- exactness_days()
  env <- list2env(c(sql_functions, list(onset = days)), parent = baseenv())
  kinds <- c(list(iso = list("iso", 1L, as_isoweek), epi = list("epi", 7L, as_epiweek)),
             lapply(setNames(1:7, paste0("year", 1:7)),
                    function(f) list("year", f, function(x) as_yearweek(x, f))))
  for (dialect in c("mssql", "spark", "bigquery", "snowflake")) {
    for (name in names(kinds)) {
      k <- kinds[[name]]
      w <- k[[3]](days)
      run <- function(what) {
        sql <- week_sql("onset", k[[1]], k[[2]], dialect = dialect, what = what)
        eval(parse(text = sql_as_r(sql, dialect)), env)
      }
      info <- paste(dialect, name)
      expect_same_days(as.double(run("start")), as.double(week_start(w)), days, info)
      expect_same_days(as.double(run("end")), as.double(week_end(w)), days, info)
      expect_same_days(as.integer(run("year")), week_year(w), days, info)
      expect_same_days(as.integer(run("number")), week_number(w), days, info)
      expect_same_days(run("label"), format(w), days, info)
    }
  }
})

test_that("a NULL date gives NULL for every part in the generated SQL", {
  # One real day beside the missing one, so that types stay those of dates.
  onset <- as.Date(c("2021-01-01", NA))
  env <- list2env(c(sql_functions, list(onset = onset)), parent = baseenv())
  for (dialect in c("mssql", "spark", "bigquery", "snowflake")) {
    for (kind in list(list("iso", 1L), list("epi", 7L), list("year", 3L))) {
      for (what in c("start", "end", "year", "number", "label")) {
        sql <- week_sql("onset", kind[[1]], kind[[2]], dialect = dialect, what = what)
        got <- eval(parse(text = sql_as_r(sql, dialect)), env)
        info <- paste(dialect, kind[[1]], what)
        expect_false(is.na(got[[1]]), info = info)
        expect_true(is.na(got[[2]]), info = info)
      }
    }
  }
})

test_that("Spark SQL and Snowflake label years outside 0 to 9999 as R does", {
  # Their dates reach those years (SQL Server's and BigQuery's don't: their
  # date functions fail there).
  days <- far_days(january_first(-5) - 10, january_first(10001) + 9)
  env <- list2env(c(sql_functions, list(onset = days)), parent = baseenv())
  for (dialect in c("spark", "snowflake")) {
    for (k in list(list("iso", 1L, as_isoweek), list("year", 5L, function(x) as_yearweek(x, 5L)))) {
      sql <- week_sql("onset", k[[1]], k[[2]], dialect = dialect, what = "label")
      got <- eval(parse(text = sql_as_r(sql, dialect)), env)
      expect_same_days(got, format(k[[3]](days)), days, paste(dialect, k[[1]]))
    }
  }
})
