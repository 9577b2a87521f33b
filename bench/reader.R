# Times the reading of week text: a million labels in each default form and
# in two `format =` layouts, read by the constructors.
#
#   Rscript bench/reader.R N ROUNDS            kivund as installed
#   Rscript bench/reader.R N ROUNDS LIB1 LIB2  two installations, side by side
#
# With two libraries (say the code before a change and after it), the
# script runs itself once per library, alternating A B A B ... for
# `passes` passes so that both see the same machine, and prints each job's
# median over all rounds of each library, and their ratio.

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
      rows <- read.table(text = out, sep = "\t", quote = "", col.names = c("job", "seconds"))
      times[[lib]] <- rbind(times[[lib]], rows)
    }
  }
  medians <- lapply(times, function(t) tapply(t$seconds, t$job, median))
  jobs <- unique(times[[1]]$job)
  cat(sprintf("reading week text, n = %s, medians of %d rounds each (ms)\n",
              format(n, scientific = FALSE), passes * per_pass))
  cat(sprintf("  A: %s\n  B: %s\n", libraries[[1]], libraries[[2]]))
  cat(sprintf("%-34s %10s %10s %8s\n", "job", "A", "B", "B / A"))
  for (job in jobs) {
    a <- medians[[1]][[job]] * 1000
    b <- medians[[2]][[job]] * 1000
    cat(sprintf("%-34s %10.1f %10.1f %8.2f\n", job, a, b, b / a))
  }
  quit(status = 0L)
}

suppressPackageStartupMessages(library(kivund))
source(file.path(dirname(script), "timing.R"))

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
medians <- time_rounds(fns, rounds)
cat(sprintf("%s\t%.6f\n", names(medians), medians), sep = "")
