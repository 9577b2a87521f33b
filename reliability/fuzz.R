# Throws random R objects at the four registered routines. Every call must
# return exactly what the plain formulas give (the R transcription shared with
# the unit tests) or raise an R error, the fixed one where the routine has
# one; a crash, a wrong value or any warning (a stack imbalance among them)
# is a failure.
#
#   Rscript reliability/fuzz.R [CALLS] [SEED]
#
# Run from the package root with kivund on the library path. The seed is
# printed first, so that a failing run can be replayed.

source(file.path("reliability", "fuzz-start.R"))
started <- fuzz_start("fuzz", 20000)
calls <- started$calls
seed <- started$seed

reference <- new.env(parent = asNamespace("kivund"))
sys.source(file.path("tests", "testthat", "helper-native.R"), envir = reference)

messages <- list(
  non_date = "INTERNAL ERROR: C_as_grouped_week_from_date called on non-Date object.",
  corrupted = "Corrupted Date.",
  bad_firstday = "INTERNAL ERROR: Invalid firstday for kivund_yearweek object.",
  empty_firstday = "INTERNAL ERROR: C_as_grouped_week_from_date called with an empty firstday.",
  empty_type = "INTERNAL ERROR: C_as_grouped_week_from_date called with an empty type.",
  empty_yearweek_firstday = "INTERNAL ERROR: C_as_date_from_yearweek called with an empty firstday."
)

# --- random inputs ----------------------------------------------------------

nan_payload <- function() {
  bytes <- as.raw(c(sample(0:255, 6, replace = TRUE), sample(c(0xf0:0xff), 1), sample(c(0x7f, 0xff), 1)))
  bytes[7] <- bytes[7] | as.raw(0xf0)
  v <- readBin(bytes, "double")
  if (is.nan(v)) v else NaN
}

special_doubles <- c(0, -0, 5e-324, -5e-324, 2.2250738585072014e-308, Inf, -Inf, NA, NaN,
                     1e10, 1e11, -1e11, 1e300, -1e300, 2147483647, -2147483647, -2147483648,
                     2147483647 * 7 + 3, 2147483647 * 7 + 4, -2^31 * 7 - 3, -2^31 * 7 + 4,
                     0.999, -0.5, 2^53, -2^53)

random_doubles <- function(n) {
  v <- switch(sample(4, 1),
              as.double(sample(-1e5:1e5, n, replace = TRUE)),
              runif(n, -1e6, 1e6),
              runif(n, -1.6e10, 1.6e10),
              as.double(sample(-2147483647:2147483647, n, replace = TRUE)))
  hit <- runif(n) < runif(1, 0, 0.5)
  v[hit] <- sample(special_doubles, sum(hit), replace = TRUE)
  nans <- runif(n) < 0.02
  v[nans] <- replicate(sum(nans), nan_payload())
  v
}

random_ints <- function(n) {
  v <- sample(c(-3e5:3e5), n, replace = TRUE)
  hit <- runif(n) < runif(1, 0, 0.5)
  v[hit] <- sample(c(NA, 2147483647L, -2147483647L, 0L, -1L, 306783378L, -306783379L,
                     306783379L, -306783378L), sum(hit), replace = TRUE)
  v
}

random_length <- function() {
  if (runif(1) < 0.05) sample(1000:5000, 1) else sample(0:300, 1)
}

random_vector <- function(n) {
  switch(sample(c("int", "int", "dbl", "dbl", "lgl", "chr", "cpl", "raw", "list", "null"), 1),
         int = random_ints(n),
         dbl = random_doubles(n),
         lgl = sample(c(TRUE, FALSE, NA), n, replace = TRUE),
         chr = as.character(random_ints(n)),
         cpl = complex(real = random_doubles(n), imaginary = 1),
         raw = as.raw(sample(0:255, n, replace = TRUE)),
         list = as.list(random_ints(n)),
         null = NULL)
}

random_class <- function(x) {
  if (is.null(x)) return(x)
  klass <- sample(list(NULL, "Date", c("mine", "Date"), c("Date", "mine"), "Dates",
                       "kivund_isoweek", c("kivund_yearweek_friday", "kivund_yearweek")), 1)[[1]]
  if (runif(1) < 0.2) names(x) <- rep_len(c("a", "b"), length(x))
  if (!is.null(klass)) class(x) <- klass
  x
}

random_type <- function() {
  sample(list("kivund_isoweek", "kivund_epiweek", "kivund_yearweek", "", NA_character_,
              character(), c("kivund_isoweek", "x"), "KIVUND_ISOWEEK", 1L, NULL,
              list("kivund_isoweek"), paste(sample(letters, 40, TRUE), collapse = "")), 1)[[1]]
}

random_firstday <- function() {
  sample(list(1L, 2L, 3L, 4L, 5L, 6L, 7L, 1:7, 0L, 8L, -1L, NA_integer_, integer(),
              2147483647L, -2147483647L, 1, 7.5, TRUE, NA, FALSE, NULL, "1", list(1L)), 1)[[1]]
}

# --- what each call must do -------------------------------------------------

fails_with <- function(message) list(error = TRUE, message = message)
fails <- function() list(error = TRUE, message = NULL)
returns <- function(value) list(error = FALSE, value = value)

read_firstday <- function(firstday) {
  if (length(firstday) == 0L) return(NULL)
  if (!typeof(firstday) %in% c("integer", "logical")) return(NA_character_)
  as.integer(firstday[[1]])
}

expected_grouping <- function(x, type, firstday) {
  if (!inherits(x, "Date")) return(fails_with(messages$non_date))
  f <- read_firstday(firstday)
  if (is.null(f)) return(fails_with(messages$empty_firstday))
  if (is.character(f)) return(fails())
  if (!typeof(x) %in% c("integer", "double")) return(fails_with(messages$corrupted))
  if (length(type) == 0L) return(fails_with(messages$empty_type))
  if (!is.character(type)) return(fails())
  if (is.na(f) || f < 1L || f > 7L) return(fails_with(messages$bad_firstday))
  days <- unclass(x)
  attributes(days) <- NULL
  weeks <- if (is.integer(days)) reference$ref_week_from_int(days, f) else
    reference$ref_week_from_double(days, f)
  type1 <- if (is.na(type[1])) "NA" else type[1]
  klass <- if (f == 1L && type1 == "kivund_isoweek") "kivund_isoweek" else
    if (f == 7L && type1 == "kivund_epiweek") "kivund_epiweek" else
      c(paste0("kivund_yearweek_", get("weekday_names", envir = reference)[f]), "kivund_yearweek")
  returns(structure(weeks, class = klass))
}

expected_week_start <- function(x, f) {
  if (!typeof(x) %in% c("integer", "logical")) return(fails())
  weeks <- as.integer(unclass(x))
  attributes(weeks) <- NULL
  returns(structure(reference$ref_week_start(weeks, f), class = "Date"))
}

expected_yearweek_start <- function(x, firstday) {
  f <- read_firstday(firstday)
  if (is.null(f)) return(fails_with(messages$empty_yearweek_firstday))
  if (is.character(f)) return(fails())
  if (is.na(f)) return(fails_with(messages$bad_firstday))
  expected_week_start(x, f)
}

# --- the run ----------------------------------------------------------------

ns <- asNamespace("kivund")
failures <- 0L
check <- function(label, call, expected, inputs) {
  warned <- NULL
  outcome <- withCallingHandlers(
    tryCatch(returns(call()), error = function(e) fails_with(conditionMessage(e))),
    warning = function(w) {
      warned <<- conditionMessage(w)
      invokeRestart("muffleWarning")
    })
  problem <- NULL
  if (!is.null(warned)) problem <- paste("warning:", warned)
  else if (expected$error && !outcome$error) problem <- "returned a value where an error was due"
  else if (!expected$error && outcome$error) problem <- paste("error:", outcome$message)
  else if (expected$error && !is.null(expected$message) && outcome$message != expected$message)
    problem <- paste("wrong error:", outcome$message)
  else if (!expected$error && !identical(outcome$value, expected$value)) problem <- "wrong value"
  if (!is.null(problem)) {
    failures <<- failures + 1L
    if (failures <= 10L) {
      cat(sprintf("FAIL %s: %s\n", label, problem))
      str(inputs)
    }
  }
}

routines <- c("grouping", "isoweek", "epiweek", "yearweek")
for (i in seq_len(calls)) {
  x <- random_class(random_vector(random_length()))
  switch(sample(routines, 1, prob = c(0.55, 0.15, 0.15, 0.15)),
    grouping = {
      type <- random_type()
      firstday <- random_firstday()
      check("as_grouped_week_from_date",
            function() .Call(ns$C_as_grouped_week_from_date, x, type, firstday),
            expected_grouping(x, type, firstday), list(x = x, type = type, firstday = firstday))
    },
    isoweek = check("as_date_from_isoweek", function() .Call(ns$C_as_date_from_isoweek, x),
                    expected_week_start(x, 1L), list(x = x)),
    epiweek = check("as_date_from_epiweek", function() .Call(ns$C_as_date_from_epiweek, x),
                    expected_week_start(x, 7L), list(x = x)),
    yearweek = {
      firstday <- random_firstday()
      check("as_date_from_yearweek", function() .Call(ns$C_as_date_from_yearweek, x, firstday),
            expected_yearweek_start(x, firstday), list(x = x, firstday = firstday))
    })
}

cat(sprintf("fuzz: %d calls, %d failed (seed %d)\n", calls, failures, seed))
quit(status = if (failures > 0L) 1L else 0L)
