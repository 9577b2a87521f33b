# Timing shared by the benchmark scripts: every function runs once per
# round, in a fresh random order each round, after a warm-up call; the
# result is each function's median.

# With `cpu = TRUE`, the processor time of R's own process (user and
# system) instead of the time on the clock: on a machine shared with other
# work, the clock also counts the time other processes held the cores.
time_once <- function(f, cpu = FALSE) {
  if (cpu) {
    start <- proc.time()
    f()
    used <- proc.time() - start
    return(used[["user.self"]] + used[["sys.self"]])
  }
  start <- Sys.time()
  f()
  as.double(Sys.time() - start, units = "secs")
}

time_rounds <- function(fns, rounds, cpu = FALSE) {
  times <- matrix(NA_real_, rounds, length(fns), dimnames = list(NULL, names(fns)))
  for (f in fns) f()  # warm up: first touches, lazy loading
  for (r in seq_len(rounds)) {
    invisible(gc(verbose = FALSE))
    for (m in sample(names(fns))) times[r, m] <- time_once(fns[[m]], cpu)
  }
  apply(times, 2, median)
}

