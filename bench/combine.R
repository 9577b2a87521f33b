# c() of week vectors against c() of the same plain integers, side by side
# in one run: time (medians over rounds) and the memory each call takes at
# its peak beyond what was in use before it (from gc()'s "max used", which
# needs no memory profiling built into R).
#
#   Rscript bench/combine.R N [ROUNDS]
#
# Run on the installed kivund (bench/run installs the current source tree).

args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(if (length(args) >= 1) args[[1]] else 1e6)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 31)
suppressPackageStartupMessages(library(kivund))
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))

set.seed(42)
weeks <- as_isoweek(structure(as.double(sample(-25567L:47482L, n, replace = TRUE)), class = "Date"))
other <- rev(weeks)
# Plain integer vectors, not ALTREP wrappers of the week vectors.
bare <- unclass(weeks) + 0L
bare_other <- unclass(other) + 0L

pairs <- list(
  "c(w, w2)" = list(function() c(weeks, other), function() c(bare, bare_other)),
  "c(w, w2, w)" = list(function() c(weeks, other, weeks), function() c(bare, bare_other, bare)),
  "c(w, NA)" = list(function() c(weeks, NA), function() c(bare, NA))
)

allocated <- function(f) {
  invisible(gc(reset = TRUE))
  before <- gc()["Vcells", "used"]
  result <- f()
  (gc()["Vcells", "max used"] - before) * 8
}

cat(sprintf("n = %.0f, %d rounds\n\n", n, rounds))
rows <- lapply(names(pairs), function(name) {
  med <- time_rounds(list(weeks = pairs[[name]][[1]], bare = pairs[[name]][[2]]), rounds)
  mem <- vapply(pairs[[name]], allocated, 0) / 2^20
  data.frame(call = name, weeks_ms = round(med[["weeks"]] * 1e3, 2),
             integers_ms = round(med[["bare"]] * 1e3, 2),
             time_ratio = round(med[["weeks"]] / med[["bare"]], 2),
             weeks_MB = round(mem[[1]], 1), integers_MB = round(mem[[2]], 1))
})
print(do.call(rbind, rows), row.names = FALSE, right = FALSE)
