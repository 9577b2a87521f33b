# Throws random R objects at the registered routines that have a plain R
# reference (reliability/fuzz-routines.R, one entry per routine). Every call
# must return exactly what its reference gives or raise the R error the
# reference names, the fixed message where the routine has one; a crash, a
# wrong value or any warning (a stack imbalance among them) is a failure.
#
#   Rscript reliability/fuzz.R [CALLS] [SEED]
#
# Run from the package root with kivund on the library path. The seed is
# printed first, so that a failing run can be replayed.

source(file.path("reliability", "fuzz-start.R"))
started <- fuzz_start("fuzz", 20000)
calls <- started$calls
seed <- started$seed

ns <- asNamespace("kivund")
reference <- new.env(parent = ns)
sys.source(file.path("tests", "testthat", "helper-native.R"), envir = reference)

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
  v[nans] <- vapply(seq_len(sum(nans)), function(i) nan_payload(), 0)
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

# Week indices as the R layer passes them, mostly: within a few thousand
# weeks of each other (few seasons), spread over the whole range (many),
# or at its ends.
random_weeks <- function(n) {
  w <- switch(sample(3, 1),
              {
                ends <- c(-2147483647L + 3000L, 2147483647L - 3000L)
                centre <- sample(c(sample(-3e5:3e5, 1), ends), 1)
                centre + sample(-3000:3000, n, replace = TRUE)
              },
              random_ints(n),
              sample(c(-2147483647L, 2147483647L, -2147483646L, 2147483646L, 0L), n,
                     replace = TRUE))
  w[runif(n) < 0.05] <- NA
  as.integer(w)
}

# One of the values the R layer passes, drawn by `good()`, or, now and
# then, one of the `bad` ones it never passes.
mostly <- function(good, bad, p_bad = 0.05) {
  if (runif(1) < p_bad) sample(bad, 1)[[1]] else good()
}

# Anything but what a routine's integer scalar argument must be.
bad_scalars <- list(NA_integer_, integer(), c(1L, 2L), 1, TRUE, "1", NULL, list(1L),
                    -2147483647L, 2147483647L)

random_firstday <- function() {
  sample(list(1L, 2L, 3L, 4L, 5L, 6L, 7L, 1:7, 0L, 8L, -1L, NA_integer_, integer(),
              2147483647L, -2147483647L, 1, 7.5, TRUE, NA, FALSE, NULL, "1", list(1L)), 1)[[1]]
}

# Whole numbers as users pass them (years, seasons, week numbers): plain
# ones from `typical`, and the edges of what a routine takes (a limit of
# 1e8 years), fractions, infinities and NA, as integers or doubles.
random_whole_numbers <- function(n, typical) {
  v <- as.double(sample(typical, n, replace = TRUE))
  hit <- runif(n) < runif(1, 0, 0.3)
  v[hit] <- sample(c(NA, NaN, Inf, -Inf, 0.5, -2.5, 1e300, 2^31, -2^31, 99999999, 1e8, -1e8,
                     -1e8 - 1, 1e8 + 1, 41000000, -41000000, 0, -1, 53, 54, 1000, 1001),
                   sum(hit), replace = TRUE)
  if (runif(1) < 0.4) {
    v <- suppressWarnings(as.integer(v))
    hit <- runif(n) < 0.05
    v[hit] <- sample(c(2147483647L, -2147483647L, 100000000L, 100000001L, -100000001L), sum(hit),
                     replace = TRUE)
  }
  v
}

# A length that recycles to `n`, mostly.
recycled <- function(n) {
  if (runif(1) < 0.3) 1L else if (runif(1) < 0.9) n else sample(c(n + 1L, 0L), 1)
}

# --- what each call must do -------------------------------------------------

fails_with <- function(message) list(error = TRUE, message = message)
fails <- function() list(error = TRUE, message = NULL)
# `same(got, expected)` compares a returned value; identical() unless an
# entry says why its values may differ in the last bits.
returns <- function(value, same = identical) list(error = FALSE, value = value, same = same)

source(file.path("reliability", "fuzz-routines.R"))

# --- the run ----------------------------------------------------------------

failures <- 0L
returned <- integer()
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
  else if (!expected$error && !isTRUE(expected$same(outcome$value, expected$value)))
    problem <- "wrong value"
  if (!outcome$error) returned[[label]] <<- sum(returned[label], 1L, na.rm = TRUE)
  if (!is.null(problem)) {
    failures <<- failures + 1L
    if (failures <= 10L) {
      cat(sprintf("FAIL %s: %s\n", label, problem))
      str(inputs)
    }
  }
}

registered <- names(getDLLRegisteredRoutines("kivund")$.Call)
unknown <- setdiff(names(fuzz_routines), registered)
if (length(unknown)) {
  stop("fuzz-routines.R names routines kivund does not register: ", toString(unknown))
}
arity <- vapply(names(fuzz_routines), function(name) {
  getDLLRegisteredRoutines("kivund")$.Call[[name]]$numParameters
}, 0L)
weights <- vapply(fuzz_routines, function(entry) entry$weight, 0)
counts <- stats::setNames(integer(length(fuzz_routines)), names(fuzz_routines))
for (i in seq_len(calls)) {
  name <- sample(names(fuzz_routines), 1, prob = weights)
  entry <- fuzz_routines[[name]]
  args <- entry$draw()
  stopifnot(length(args) == arity[[name]])
  symbol <- get(paste0("C_", name), envir = ns)
  check(name, function() do.call(.Call, c(list(symbol), unname(args))), do.call(entry$expect, args),
        args)
  counts[[name]] <- counts[[name]] + 1L
}

# The routines without a reference here are fuzzed with arguments of any
# type by reliability/fuzz-api.R alone.
cat(sprintf("fuzz: %s\n", paste0(names(counts), " ", counts, " (",
            ifelse(is.na(returned[names(counts)]), 0L, returned[names(counts)]), " returned)",
            collapse = ", ")))
unreferenced <- setdiff(registered, names(fuzz_routines))
if (length(unreferenced)) cat(sprintf("fuzz: no reference for %s\n", toString(unreferenced)))
cat(sprintf("fuzz: %d calls, %d failed (seed %d)\n", calls, failures, seed))
quit(status = if (failures > 0L) 1L else 0L)
