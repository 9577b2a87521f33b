# Season parts against week_year() on the same weeks.
#
#   Rscript bench/seasons.R [N] [ROUNDS] [cpu]
#
# Run with kivund on the library path (bench/run installs the source tree
# first). N random ISO weeks and epi weeks from 1900 to 2099 (about 5% NA);
# each function runs ROUNDS times in a fresh random order each round, and
# the table gives the medians and each one's ratio to week_year() on the
# same weeks. week_season() writes each week's season name. With a
# third argument "cpu", every time is the processor time of R's process
# rather than the time on the clock, for machines that other work keeps
# busy.

args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(if (length(args) >= 1) args[[1]] else 1e6)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 21)
cpu <- length(args) >= 3 && args[[3]] == "cpu"
suppressPackageStartupMessages(library(kivund))
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))

set.seed(29)
days <- sample(as.integer(as.Date("1900-01-01")):as.integer(as.Date("2099-12-31")), n, replace = TRUE)
days[sample.int(n, n %/% 20)] <- NA
dates <- structure(as.double(days), class = "Date")

spread <- structure(as.integer(round(runif(n, -2147483647, 2147483647))), class = "kivund_isoweek")
# The first table printed runs slower than the others (the allocator
# settles on the first rounds' large vectors): epi weeks are timed twice.
sets <- list(epiweek = as_epiweek(dates), isoweek = as_isoweek(dates), epiweek = as_epiweek(dates),
             "isoweek, spread" = spread)
for (kind in names(sets)) {
  w <- sets[[kind]]
  fns <- list(
    week_year = function() week_year(w),
    week_season_year = function() week_season_year(w),
    week_of_season = function() week_of_season(w),
    week_of_season_slots = function() week_of_season(w, slots = TRUE),
    week_season = function() week_season(w),
    week_season_start_1 = function() week_season(w, start = 1)
  )
  # Spread weeks have nearly as many seasons as weeks, and week_season()
  # writes a name for each: that is not timed.
  if (grepl("spread", kind)) fns <- fns[!grepl("^week_season($|_start)", names(fns))]
  medians <- time_rounds(fns, rounds, cpu)
  cat(sprintf("\n%s, n = %.0f, median %s of %d rounds\n", kind, n,
              if (cpu) "processor time" else "elapsed time", rounds))
  cat(sprintf("%-22s %9s %8s\n", "function", "ms", "ratio"))
  for (f in names(medians)) {
    cat(sprintf("%-22s %9.2f %8.2f\n", f, 1000 * medians[[f]], medians[[f]] / medians[["week_year"]]))
  }
}
