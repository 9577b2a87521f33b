# What every fuzzer does first: read its arguments, [CALLS] [SEED] (a random
# seed when none is given), print the seed and set it, so that a failing
# run can be replayed with the same two numbers. Sourced from the package
# root, as the fuzzers are run.
fuzz_start <- function(name, default_calls) {
  args <- commandArgs(trailingOnly = TRUE)
  calls <- as.integer(if (length(args) >= 1) args[[1]] else default_calls)
  seed <- as.integer(if (length(args) >= 2) args[[2]] else sample.int(1e6, 1))
  cat(sprintf("%s: seed %d, %d calls\n", name, seed, calls))
  set.seed(seed)
  list(calls = calls, seed = seed)
}
