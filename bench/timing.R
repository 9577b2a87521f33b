# Timing shared by the benchmark scripts: every function runs once per
# round, in a fresh random order each round, after a warm-up call; the
# result is each function's median.

time_once <- function(f) {
  start <- Sys.time()
  f()
  as.double(Sys.time() - start, units = "secs")
}

time_rounds <- function(fns, rounds) {
  times <- matrix(NA_real_, rounds, length(fns), dimnames = list(NULL, names(fns)))
  for (f in fns) f()  # warm up: first touches, lazy loading
  for (r in seq_len(rounds)) {
    invisible(gc(verbose = FALSE))
    for (m in sample(names(fns))) times[r, m] <- time_once(fns[[m]])
  }
  apply(times, 2, median)
}

