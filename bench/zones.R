# Weeks of date-times in named time zones, against the same instants in UTC
# and against lubridate and clock, side by side in one run.
#
#   Rscript bench/zones.R [N] [ROUNDS] [cpu]
#
# Run with kivund on the library path (bench/run installs the source tree
# first). For each zone and span, N random instants; kivund's UTC road, its
# zoned road and the same instants as POSIXlt run ROUNDS times in a fresh
# random order each round, the peers fewer times (they take hundreds of
# milliseconds to seconds); the tables give the medians. A peer that is not
# installed is skipped and named. The first call in a zone also learns the zone's offsets; that
# one-off cost is timed apart, on an emptied cache. With a third argument
# "cpu", every time is the processor time of R's process rather than the
# time on the clock, for machines that other work keeps busy.

args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(if (length(args) >= 1) args[[1]] else 1e6)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 21)
peer_rounds <- max(3L, rounds %/% 7L)
cpu <- length(args) >= 3 && args[[3]] == "cpu"
suppressPackageStartupMessages(library(kivund))
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))
kv <- asNamespace("kivund")

peers_installed <- vapply(c("lubridate", "clock"), requireNamespace, TRUE, quietly = TRUE)
if (!all(peers_installed)) {
  cat("not installed, skipped:", paste(names(peers_installed)[!peers_installed], collapse = ", "), "\n")
}
monday <- as.Date("1970-01-05")

utc_seconds <- function(text) as.numeric(as.POSIXct(text, tz = "UTC"))

cases <- data.frame(
  zone = c("America/New_York", "America/New_York", "Europe/Dublin", "Europe/Dublin",
           "Australia/Lord_Howe", "Australia/Lord_Howe", "Asia/Kathmandu", "Asia/Kathmandu",
           "Africa/Casablanca", "Africa/Casablanca", "Europe/London", "Europe/London",
           "Europe/London"),
  from = c("2020-01-01", "1906-01-01", "2020-01-01", "1906-01-01", "2020-01-01", "1906-01-01",
           "2020-01-01", "1906-01-01", "2020-01-01", "1906-01-01", "2020-01-01", "1906-01-01",
           "1972-01-01"),
  to = c("2023-01-01", "2066-01-01", "2023-01-01", "2066-01-01", "2023-01-01", "2066-01-01",
         "2023-01-01", "2066-01-01", "2023-01-01", "2066-01-01", "2023-01-01", "1971-01-01",
         "2066-01-01"),
  stringsAsFactors = FALSE
)

set.seed(42)
rows <- list()
for (i in seq_len(nrow(cases))) {
  zone <- cases$zone[i]
  seconds <- runif(n, utc_seconds(cases$from[i]), utc_seconds(cases$to[i]))
  utc <- .POSIXct(seconds, tz = "UTC")
  local <- .POSIXct(seconds, tz = zone)

  rm(list = ls(kv$zone_tables, all.names = TRUE), envir = kv$zone_tables)
  first_call <- time_once(function() as_isoweek(local), cpu)
  sample <- local[seq_len(min(n, 1e5))]
  stopifnot(identical(unclass(as_isoweek(sample)), unclass(as_isoweek(as.Date(as.POSIXlt(sample))))))

  # Processor time is counted in milliseconds: each timing of kivund's
  # roads makes `calls` calls.
  calls <- if (cpu) 20L else 1L
  fields <- as.POSIXlt(local)
  ours <- time_rounds(list(utc = function() for (k in seq_len(calls)) as_isoweek(utc),
                           zoned = function() for (k in seq_len(calls)) as_isoweek(local),
                           posixlt = function() for (k in seq_len(calls)) as_isoweek(fields)),
                      rounds, cpu) / calls
  peers <- list()
  if (peers_installed[["lubridate"]]) {
    peers$lubridate <- function() lubridate::floor_date(local, "week", week_start = 1)
  }
  if (peers_installed[["clock"]]) {
    peers$clock <- function() {
      clock::date_floor(clock::as_date(clock::as_naive_time(clock::as_zoned_time(local))),
                        "week", origin = monday)
    }
  }
  theirs <- if (length(peers)) time_rounds(peers, peer_rounds, cpu) else numeric()
  rows[[i]] <- data.frame(
    zone = zone, span = sprintf("%s to %s", substr(cases$from[i], 1, 4), substr(cases$to[i], 1, 4)),
    utc_ms = ours[["utc"]] * 1e3, zoned_ms = ours[["zoned"]] * 1e3,
    ratio = ours[["zoned"]] / ours[["utc"]], posixlt_ms = ours[["posixlt"]] * 1e3,
    posixlt_ratio = ours[["posixlt"]] / ours[["utc"]], first_call_ms = first_call * 1e3,
    lubridate_ms = if ("lubridate" %in% names(theirs)) theirs[["lubridate"]] * 1e3 else NA,
    clock_ms = if ("clock" %in% names(theirs)) theirs[["clock"]] * 1e3 else NA
  )
}
table <- do.call(rbind, rows)
numeric_columns <- vapply(table, is.numeric, TRUE)
table[numeric_columns] <- lapply(table[numeric_columns], function(v) round(v, 2))
cat(sprintf("n = %.0f, %d rounds (%d for peers), R %s, %s time\n\n", n, rounds, peer_rounds,
            getRversion(), if (cpu) "processor" else "clock"))
print(table, row.names = FALSE)
cat(sprintf("\nzoned / UTC: at most %.2f; POSIXlt / UTC: at most %.2f (target 3)\n",
            max(table$ratio), max(table$posixlt_ratio)))
