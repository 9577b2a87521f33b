# Throws random text, numbers and date-times at the public functions and at
# the routines behind them. Every call must either return a value that
# checks out against an independent reading of its input, or raise an R
# error whose message is meant for users (none starting "INTERNAL ERROR");
# the routines called directly with arguments of any type must never crash.
#
#   Rscript reliability/fuzz-api.R [CALLS] [SEED]
#
# Run from the package root with kivund on the library path.

source(file.path("reliability", "fuzz-start.R"))
started <- fuzz_start("fuzz-api", 20000)
calls <- started$calls
seed <- started$seed
suppressPackageStartupMessages(library(kivund))
ns <- asNamespace("kivund")
Sys.setenv(TZ = "UTC")

kinds <- list(iso = as_isoweek, epi = as_epiweek,
              year = function(x) as_yearweek(x, sample(1:7, 1)))

# --- random inputs ----------------------------------------------------------

random_year <- function() {
  switch(sample(5, 1), sample(1900:2100, 1), sample(0:9999, 1), sample(-99999:99999, 1),
         sample(c(-41000000, -5881580, 5881580, 41000000, 99999999, 1e12), 1),
         sample(c(0, -1, 10000, 9999), 1))
}

format_year <- function(y) {
  if (y >= 0 && y <= 9999 && runif(1) < 0.9) return(formatC(y, width = 4, flag = "0"))
  sprintf("%s%04.0f", if (y < 0) "-" else "+", abs(y))
}

random_label <- function() {
  year <- random_year()
  week <- sample(c(0:54, 99), 1, prob = c(1, rep(4, 52), 3, 1, 1))
  day <- sample(0:8, 1, prob = c(1, rep(3, 7), 1))
  y <- format_year(year)
  w <- formatC(week, width = 2, flag = "0")
  switch(sample(6, 1),
         sprintf("%s-W%s", y, w), sprintf("%sW%s", y, w), sprintf("%s-W%s-%d", y, w, day),
         sprintf("%sW%s%d", y, w, day),
         sprintf("%s-%02d-%02d", formatC(sample(0:9999, 1), width = 4, flag = "0"),
                 sample(0:13, 1), sample(0:32, 1)),
         mutate_text(sprintf("%s-W%s", y, w)))
}

mutate_text <- function(s) {
  chars <- strsplit(s, "")[[1]]
  pool <- c(strsplit("0123456789-+Ww ", "")[[1]], "\u00e9", "\t", "x")
  switch(sample(4, 1),
         { chars[sample(length(chars), 1)] <- sample(pool, 1); paste(chars, collapse = "") },
         paste(chars[-sample(length(chars), 1)], collapse = ""),
         paste0(s, sample(pool, 1)),
         paste(sample(pool, sample(0:12, 1), TRUE), collapse = ""))
}

random_text <- function(n) {
  x <- vapply(seq_len(n), function(i) random_label(), "")
  x[runif(n) < 0.05] <- NA
  x
}

random_number <- function(n) {
  v <- switch(sample(3, 1), as.double(sample(-60:60, n, TRUE)), runif(n, -1e10, 1e10),
              sample(c(NA, NaN, Inf, -Inf, 0.5, 1e300, -1e300, 2^31, -2^31, 2^32 + 1), n, TRUE))
  if (runif(1) < 0.3) v <- suppressWarnings(as.integer(v))
  v
}

random_arg <- function() {
  n <- sample(0:5, 1)
  sample(list(NULL, integer(), 1L, NA_integer_, 8L, 0L, c(1L, 2L), 1.5, "1", NA, list(1L),
              random_text(n), random_number(n), as.raw(n)), 1)[[1]]
}

# --- checks -----------------------------------------------------------------

failures <- 0L
fail <- function(label, problem, inputs) {
  failures <<- failures + 1L
  if (failures <= 10L) {
    cat(sprintf("FAIL %s: %s\n", label, problem))
    str(inputs)
  }
}

# The call must return (then `verify` must accept the value) or raise an
# error for users; a warning, an internal message or a wrong value fails.
run <- function(label, call, inputs, verify = function(value) NULL, internal_ok = FALSE) {
  warned <- NULL
  outcome <- withCallingHandlers(
    tryCatch(list(value = call()), error = function(e) list(error = conditionMessage(e))),
    warning = function(w) {
      warned <<- conditionMessage(w)
      invokeRestart("muffleWarning")
    })
  if (!is.null(warned)) return(fail(label, paste("warning:", warned), inputs))
  if (!is.null(outcome$error)) {
    if (!internal_ok && startsWith(outcome$error, "INTERNAL ERROR"))
      fail(label, paste("internal error reached a user:", outcome$error), inputs)
    return(invisible())
  }
  problem <- verify(outcome$value)
  if (!is.null(problem)) fail(label, problem, inputs)
}

# An independent reading of the week labels: year and number by regular
# expression, to be met by week_year() and week_number() of what was read.
label_parts <- function(x) {
  m <- regmatches(x, regexec("^([-+]?[0-9]+)-?W([0-9]{2})", x))
  list(year = vapply(m, function(p) if (length(p)) as.numeric(p[2]) else NA_real_, 0),
       week = vapply(m, function(p) if (length(p)) as.integer(p[3]) else NA_integer_, 0L))
}

verify_read <- function(x) function(w) {
  if (length(w) != length(x)) return("wrong length")
  if (!identical(is.na(w), is.na(x))) return("NA where the text was not NA, or the reverse")
  is_week_form <- !is.na(x) & grepl("W", x)
  parts <- label_parts(x[is_week_form])
  if (!identical(as.numeric(week_year(w[is_week_form])), parts$year)) return("wrong week-year")
  if (!identical(week_number(w[is_week_form]), parts$week)) return("wrong week number")
  dates <- !is.na(x) & !is_week_form
  if (any(dates)) {
    days <- as.Date(x[dates])
    if (!all(week_start(w[dates]) <= days & days <= week_end(w[dates]))) return("date outside its week")
  }
  back <- format(w)
  if (!identical(unclass(kinds_like(w)(back)), unclass(w))) return("label did not read back")
  NULL
}

kinds_like <- function(w) function(x) {
  cls <- class(w)
  if (identical(cls, "kivund_isoweek")) as_isoweek(x)
  else if (identical(cls, "kivund_epiweek")) as_epiweek(x)
  else as_yearweek(x, match(sub("kivund_yearweek_", "", cls[1]), ns$weekday_names))
}

verify_made <- function(year, week) function(w) {
  n <- if (length(year) == 0L || length(week) == 0L) 0L else max(length(year), length(week))
  if (length(w) != n) return("wrong length")
  year <- rep_len(year, n)
  week <- rep_len(week, n)
  ok <- !is.na(year) & !is.na(week)
  if (!identical(is.na(w), !ok)) return("NA misplaced")
  if (!identical(as.numeric(week_year(w[ok])), as.numeric(year[ok]))) return("wrong week-year")
  if (!identical(as.numeric(week_number(w[ok])), as.numeric(week[ok]))) return("wrong week number")
  NULL
}

verify_posixct <- function(x, make) function(w) {
  tz <- attr(x, "tzone")
  expected <- make(as.Date(as.POSIXlt(x, tz = if (is.null(tz)) "" else tz)))
  if (!identical(unclass(w), unclass(expected))) return("date-time in the wrong week")
  NULL
}

zones <- c("UTC", "America/New_York", "Europe/London", "Asia/Kathmandu", "Pacific/Chatham", "")
random_zone <- function() {
  switch(sample(3, 1), sample(zones, 1), sample(OlsonNames(), 1),
         sample(c("EST", "EST5EDT", "Africa/Casablanca", "Australia/Lord_Howe"), 1))
}

# Instants of every kind: any time from 1600 to 2400 (past the span whose
# offsets are learnt), whole seconds either side of whole hours (where
# offsets change), fractions, and the non-finite.
random_instants <- function(n) {
  hours <- round(runif(n, -3e9, 4e9) / 3600) * 3600
  seconds <- switch(sample(3, 1), runif(n, -1.2e10, 1.3e10),
                    hours + sample(c(-3601, -1, -0.5, 0, 0.25, 1, 1799, 3600), n, TRUE),
                    runif(n, -3e9, 4e9))
  c(seconds, sample(c(NA, NaN, Inf, -Inf, 1e15, -1e15), 2))
}

# Each week's first instant in the zone is what R reads from its first
# day's text there; where R has none, the call raised a classed error.
# Each week's first instant in the zone lies on its first day there, and
# the second before it on the day before, by R's own local dates; where the
# call raised a classed error, the zone skipped that day whole.
verify_instants <- function(w, tz) function(value) {
  local_day <- function(t) as.Date(as.POSIXlt(.POSIXct(as.numeric(t), tz = tz)))
  starts <- week_start(w)
  if (inherits(value, "kivund_error_no_midnight")) {
    day <- starts[value$position]
    around <- 86400 * (as.numeric(day) + seq(-2, 2, by = 1 / 96))
    if (!is.na(day) && !any(local_day(around) == day)) return(NULL)
    return("no-midnight error for a day the zone has")
  }
  if (!identical(is.na(value), is.na(starts))) return("missing weeks not missing")
  has <- !is.na(starts)
  if (!all(local_day(value[has]) == starts[has]) || !all(local_day(value[has] - 1) < starts[has])) {
    return("week start at the wrong instant")
  }
  NULL
}
routines <- c("format_week_labels", "format_week_layout", "parse_week_text", "week_label_part",
              "make_weeks",
              "shift_weeks", "group_utc_seconds", "utc_day_span", "group_zoned_seconds",
              "zoned_midnights", "group_posixlt_dates",
              "as_grouped_week_from_plain_date")
for (i in seq_len(calls)) {
  n <- if (runif(1) < 0.02) sample(1000:3000, 1) else sample(0:20, 1)
  switch(sample(c("read", "make", "parts", "shift", "posixct", "native"), 1,
                prob = c(0.35, 0.2, 0.1, 0.1, 0.1, 0.15)),
    read = {
      x <- random_text(n)
      make <- sample(kinds, 1)[[1]]
      run("read labels", function() make(x), list(x = x), verify_read(x))
    },
    make = {
      year <- if (runif(1) < 0.8) vapply(seq_len(max(1, n %/% 4)), function(i) random_year(), 0)
              else random_number(sample(0:3, 1))
      week <- if (runif(1) < 0.8) sample(c(NA, 0:54), max(1, n %/% 4), TRUE) else random_number(1)
      f <- sample(1:7, 1)
      run("make_yearweek", function() make_yearweek(year, week, f), list(year = year, week = week),
          verify_made(year, week))
    },
    parts = {
      w <- structure(sample(c(-.Machine$integer.max, .Machine$integer.max, NA, -1e6:1e6), n, TRUE),
                     class = class(kinds[[sample(3, 1)]]("2021-W01")))
      run("week parts", function() {
        stopifnot(identical(make_yearweek(week_year(w), week_number(w), ns$week_firstday(w)),
                            structure(unclass(w), class = c(paste0("kivund_yearweek_",
                              ns$weekday_names[ns$week_firstday(w)]), "kivund_yearweek"))))
        format(w)
      }, list(w = w))
    },
    shift = {
      w <- structure(sample(c(NA, .Machine$integer.max, -1e5:1e5), n, TRUE), class = "kivund_isoweek")
      by <- random_number(sample(c(1, n), 1))
      run("shift", function() w + by, list(w = w, by = by), function(v) {
        expected <- as.double(unclass(w)) + by
        expected[abs(expected) > .Machine$integer.max] <- NA
        if (!identical(as.double(unclass(v)), as.double(suppressWarnings(as.integer(expected))))) "wrong shift"
      })
    },
    posixct = {
      tz <- random_zone()
      x <- .POSIXct(random_instants(n), tz = tz)
      make <- sample(list(as_isoweek, as_epiweek), 1)[[1]]
      run("posixct", function() make(x), list(x = x), verify_posixct(x, make))
      w <- make(x)
      run("week instants", function() {
        tryCatch(as.POSIXct(w, tz = tz), kivund_error_no_midnight = identity)
      }, list(w = w, tz = tz), verify_instants(w, tz))
    },
    native = {
      routine <- sample(routines, 1)
      symbol <- get(paste0("C_", routine), envir = ns)
      arity <- getDLLRegisteredRoutines("kivund")$.Call[[routine]]$numParameters
      arguments <- replicate(arity, random_arg(), simplify = FALSE)
      run(routine, function() do.call(.Call, c(list(symbol), arguments)), arguments,
          internal_ok = TRUE)
    })
}

cat(sprintf("fuzz-api: %d calls, %d failed (seed %d)\n", calls, failures, seed))
quit(status = if (failures > 0L) 1L else 0L)
