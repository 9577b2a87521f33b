# Times the reading of week text: a million labels in each default form and
# in two `format =` layouts, read by the constructors.
#
#   Rscript bench/reader.R N ROUNDS            kivund as installed
#   Rscript bench/reader.R N ROUNDS LIB1 LIB2  two installations, side by side
#
# With two libraries (say the code before a change and after it), the
# script runs itself once per library, alternating A B A B ... for three
# passes so that both see the same machine, and prints each job's median
# over all rounds of each library, and their ratio. Each round times every
# job once, in a fresh random order, as elapsed time and as the CPU time of
# the process: on a machine shared with other work the CPU time is the
# steadier of the two.
args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(if (length(args) >= 1) args[[1]] else 1e6)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 15)
libraries <- if (length(args) >= 4) args[3:4] else NULL
script <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))

if (!is.null(libraries)) {
  passes <- 3L
  per_pass <- max(1L, rounds %/% passes)
  times <- list()
  for (pass in seq_len(passes)) {
    for (lib in libraries) {
      out <- system2("Rscript", c(script, format(n, scientific = FALSE), per_pass),
                     stdout = TRUE, env = paste0("R_LIBS=", lib))
      rows <- read.table(text = out, sep = "\t", quote = "",
                         col.names = c("job", "elapsed", "cpu"))
      times[[lib]] <- rbind(times[[lib]], rows)
    }
  }
  jobs <- unique(times[[1]]$job)
  cat(sprintf("reading week text, n = %s, medians of %d rounds each (ms)\n",
              format(n, scientific = FALSE), passes * per_pass))
  cat(sprintf("  A: %s\n  B: %s\n", libraries[[1]], libraries[[2]]))
  cat(sprintf("%-34s %8s %8s %6s %8s %8s %6s\n", "job", "cpu A", "cpu B", "B/A",
              "wall A", "wall B", "B/A"))
  for (job in jobs) {
    m <- vapply(times, function(t) c(median(t$cpu[t$job == job]),
                                     median(t$elapsed[t$job == job])) * 1000, numeric(2))
    cat(sprintf("%-34s %8.1f %8.1f %6.2f %8.1f %8.1f %6.2f\n", job, m[1, 1], m[1, 2],
                m[1, 2] / m[1, 1], m[2, 1], m[2, 2], m[2, 2] / m[2, 1]))
  }
  quit(status = 0L)
}

suppressPackageStartupMessages(library(kivund))

set.seed(42)
days <- sample(-25567L:47482L, n, replace = TRUE)  # 1900 to 2099
weeks <- as_isoweek(structure(days, class = "Date"))
text <- list(
  "as_isoweek(\"2020-W53\")" = format(weeks),
  "as_isoweek(\"2020W53\")" = sub("-", "", format(weeks), fixed = TRUE),
  "as_isoweek(\"2020-W53-4\")" = paste0(format(weeks), "-", (days %% 7L) + 1L),
  "as_isoweek(\"2020-12-31\")" = format(structure(days, class = "Date")),
  "as_isoweek(\"202053\", \"%G%V\")" = format(weeks, format = "%G%V"),
  "as_isoweek(\"2020 W53\", \"%G W%V\")" = format(weeks, format = "%G W%V")
)
layouts <- c(NA, NA, NA, NA, "%G%V", "%G W%V")
fns <- Map(function(x, layout) {
  if (is.na(layout)) function() as_isoweek(x) else function() as_isoweek(x, format = layout)
}, text, layouts)
times <- array(NA_real_, c(rounds, length(fns), 2), list(NULL, names(fns), c("elapsed", "cpu")))
for (f in fns) f()  # warm up: first touches, lazy loading
for (r in seq_len(rounds)) {
  invisible(gc(verbose = FALSE))
  for (job in sample(names(fns))) {
    used <- system.time(fns[[job]](), gcFirst = FALSE)
    times[r, job, ] <- c(used[["elapsed"]], used[["user.self"]] + used[["sys.self"]])
  }
}
for (job in names(fns)) {
  cat(sprintf("%s\t%.6f\t%.6f\n", job, median(times[, job, "elapsed"]),
              median(times[, job, "cpu"])))
}
