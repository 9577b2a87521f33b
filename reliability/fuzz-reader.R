# Throws random layouts and corrupted week text at the one reader of week
# text, through the default forms and through `format =`, both at the
# routine and at the constructors. Every answer must be the one the slow
# reference reading (tests/testthat/helper-native.R) gives: the weeks, or
# the position of the first bad element with its problem, and for a week
# its year lacks, the year and its weeks. A hint for a near miss must name a
# form that reads the text as the week it names. Text written by the
# writers and left whole must read back as the weeks it was written from.
#
#   Rscript reliability/fuzz-reader.R [CALLS] [SEED]
#
# Run from the package root with kivund on the library path. The seed is
# printed first, so that a failing run can be replayed.

source(file.path("reliability", "fuzz-start.R"))
started <- fuzz_start("fuzz-reader", 2000)
calls <- started$calls
seed <- started$seed
suppressPackageStartupMessages(library(kivund))
ns <- asNamespace("kivund")
reference <- new.env(parent = ns)
sys.source(file.path("tests", "testthat", "helper-native.R"), envir = reference)

# --- random inputs ----------------------------------------------------------

literals <- c("-", "W", "w", " ", "/", "%%", "0", "1", "9", "+", ".", "\u00e9", "x", "Week ", ":",
              "_", "(", ")", "[", "*", "?", "\\")

random_layout <- function() {
  if (runif(1) < 0.25) {
    return(sample(c("%G-W%V", "%GW%V", "%G%V", "%V%G", "%G W%V", "%G-W%-V", "%-V/%G"), 1))
  }
  repeat {
    number <- if (runif(1) < 0.3) "%-V" else "%V"
    pieces <- c("%G", number, sample(literals, sample(0:4, 1), replace = TRUE))
    layout <- paste(sample(pieces), collapse = "")
    # %-V next to %G or a digit is refused before it reaches the routines.
    if (!inherits(tryCatch(ns$check_week_layout(layout), error = identity), "error")) return(layout)
  }
}

random_weeks <- function(n) {
  w <- switch(sample(4, 1),
              sample(-1e5:1e5, n, TRUE),
              sample(-2147483647:2147483647, n, TRUE),
              sample(c(-2147483647L, 2147483647L, -2147483646L, 2147483646L, -104352L, 417261L,
                       -104353L, 417262L), n, TRUE),
              sample(2000:3000, n, TRUE))
  w[runif(n) < 0.05] <- NA
  w
}

# The default forms users write: labels, basic labels, with a day, dates.
default_text <- function(weeks, f) {
  labels <- ns$native_format_labels(weeks, f)
  ok <- !is.na(weeks)
  form <- sample(4, length(weeks), TRUE)
  basic <- ok & form %in% c(2, 4)
  labels[basic] <- sub("-W", "W", labels[basic], fixed = TRUE)
  with_day <- ok & form >= 3
  day <- sample(1:7, length(weeks), TRUE)
  labels[with_day] <- paste0(labels[with_day], ifelse(form[with_day] == 3, "-", ""), day[with_day])
  # Dates of a day within the week, in years 1000 to 9999.
  starts <- 7 * as.double(weeks) + f - 4 + day - 1
  dated <- ok & runif(length(weeks)) < 0.2 & starts >= -354285 & starts < 2932897
  labels[dated] <- format(structure(starts[dated], class = "Date"))
  labels
}

byte_pool <- c(strsplit("0123456789-+Ww %:/.", "")[[1]], "\u00e9", "\t", "x", "W5", "00", "\u00c9",
               "\uff11")

# A run of digits swapped for a week number no year has, one only some
# years have, or a year too far from 1970.
swap_digits <- function(s) {
  runs <- gregexpr("[0-9]+", s)[[1]]
  if (runs[[1]] < 0) return(s)
  k <- sample(length(runs), 1)
  parts <- regmatches(s, list(runs))[[1]]
  parts[k] <- sample(c("53", "54", "00", "52", "99999999", "100000000", "41000000",
                       "5881580", "999999999999999999999"), 1)
  regmatches(s, list(runs)) <- list(parts)
  s
}

corrupt <- function(s) {
  chars <- strsplit(s, "")[[1]]
  k <- length(chars)
  at <- if (k) sample(k, 1) else 1L
  switch(sample(12, 1),
         swap_digits(s),
         swap_digits(s),
         { chars[at] <- sample(byte_pool, 1); paste(chars, collapse = "") },
         paste(chars[-at], collapse = ""),
         paste(append(chars, sample(byte_pool, 1), at), collapse = ""),
         paste(chars[seq_len(max(0, k - sample(1:3, 1)))], collapse = ""),
         paste0(sample(c("+", "-", "0", " "), 1), s),
         paste0(s, sample(c("0", "1", "7", "8", "-1", " ", "W"), 1)),
         tolower(s),
         sub("([0-9])([0-9])$", "\\2", s),
         sub("W0", "W", s, fixed = TRUE),
         paste(sample(byte_pool, sample(0:10, 1), TRUE), collapse = ""))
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

# How often each outcome came up, printed at the end: a fuzz that never
# reaches a problem or a hint tests nothing about it.
seen <- integer()
tally <- function(outcome) seen[outcome] <<- if (is.na(seen[outcome])) 1L else seen[outcome] + 1L

# The routine's whole answer against the reference's, and its hint.
check_routine <- function(x, f, layout) {
  got <- ns$native_parse_text(x, f, layout)
  want <- reference$ref_read_week_text(x, f, layout)
  tally(if (is.na(want$problem)) "read" else want$problem)
  if (got$hint > 0L) tally(paste0("hint ", got$hint))
  fields <- if (identical(want$problem, "no_such_week")) names(want) else
    c("value", "position", "problem")
  for (field in fields) {
    if (!identical(got[[field]], want[[field]])) return(paste("wrong", field))
  }
  if (!identical(want$problem, "malformed") || got$hint == 0L) return(NULL)
  reference$ref_hint_fault(x[[got$position]], f, got$hint, got$hint_layout, got$hint_week)
}

constructors <- list(
  function(x, ...) as_isoweek(x, ...),
  function(x, ...) as_epiweek(x, ...),
  function(x, f, ...) as_yearweek(x, f, ...)
)
firstdays <- c(1L, 7L, NA)

# The constructors: the weeks, or the condition of the reference's problem
# with its position and value.
check_constructor <- function(x, f, layout) {
  which <- sample(3, 1)
  if (!is.na(firstdays[which])) f <- firstdays[which]
  make <- constructors[[which]]
  read <- function() {
    if (which == 3L) make(x, f, format = layout) else make(x, format = layout)
  }
  outcome <- tryCatch(read(), error = identity)
  want <- reference$ref_read_week_text(x, f, layout)
  if (want$position == 0) {
    if (inherits(outcome, "error")) return(paste("error:", conditionMessage(outcome)))
    if (!identical(as.vector(unclass(outcome)), want$value)) return("wrong weeks")
    return(NULL)
  }
  if (!inherits(outcome, "kivund_error_unreadable")) return("no unreadable error where one was due")
  sub <- switch(want$problem, no_such_week = "kivund_error_no_such_week",
                out_of_range = "kivund_error_out_of_range", "kivund_error_unreadable")
  if (!identical(class(outcome)[[1]], sub)) return(paste("class", class(outcome)[[1]], "not", sub))
  if (!identical(outcome[c("position", "value")], list(position = want$position,
                                                       value = x[[want$position]])))
    return("wrong position or value")
  NULL
}

for (i in seq_len(calls)) {
  n <- if (runif(1) < 0.03) sample(100:300, 1) else sample(1:12, 1)
  f <- sample(1:7, 1)
  layout <- if (runif(1) < 0.5) NULL else random_layout()
  weeks <- random_weeks(n)
  x <- if (is.null(layout)) default_text(weeks, f) else ns$native_format_week_layout(weeks, f, layout)
  whole <- x
  hit <- !is.na(x) & runif(n) < runif(1, 0, 0.3)
  x[hit] <- vapply(x[hit], corrupt, "", USE.NAMES = FALSE)
  inputs <- list(x = x, firstday = f, layout = layout)
  if (!any(hit) && is.null(layout)) {
    # Labels, dates or days within weeks read back as their weeks.
    back <- ns$native_parse_text(x, f, NULL)$value
    if (!identical(back, weeks)) fail("defaults read back", "not the weeks written", inputs)
  } else if (!any(hit) && !identical(ns$native_parse_text(x, f, layout)$value, weeks)) {
    fail("layout read back", "not the weeks written", inputs)
  }
  problem <- check_routine(x, f, layout)
  if (!is.null(problem)) fail("parse_week_text", problem, inputs)
  problem <- check_constructor(x, f, layout)
  if (!is.null(problem)) fail("constructor", problem, inputs)
}

cat("fuzz-reader outcomes:", paste(names(seen), seen, sep = " ", collapse = ", "), "\n")
cat(sprintf("fuzz-reader: %d calls, %d failed (seed %d)\n", calls, failures, seed))
quit(status = if (failures > 0L) 1L else 0L)
