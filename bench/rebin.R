# rebin_weeks() against dplyr's group_by() |> summarise() of the same rows,
# and week_convention() on a million rows.
#
#   Rscript bench/rebin.R [GROUPS] [WEEKS] [ROUNDS] [cpu]
#
# Run with kivund and dplyr on the library path (bench/run installs the
# source tree first). GROUPS x WEEKS rows of ISO-week counts (1 000 x 10 000
# by default: 10 million rows), one row per group and week, moved to MMWR
# weeks; the same rows summed by dplyr per group and week (each row its own
# group there, so the sum is the copy) and per group alone. The rows come in
# order of group and week, as counted counts do; in order of week and group,
# as a table by date does; and shuffled. Each job runs ROUNDS times in a
# fresh random order each round; the tables give the medians and the ratios
# to dplyr.
# With a fourth argument "cpu", times are the processor time of R's
# process rather than the time on the clock.

args <- commandArgs(trailingOnly = TRUE)
groups <- as.integer(if (length(args) >= 1) args[[1]] else 1000)
weeks <- as.integer(if (length(args) >= 2) args[[2]] else 10000)
rounds <- as.integer(if (length(args) >= 3) args[[3]] else 5)
cpu <- length(args) >= 4 && args[[4]] == "cpu"
suppressPackageStartupMessages({
  library(kivund)
  library(dplyr)
})
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))

set.seed(35)
counts <- data.frame(
  region = rep(sprintf("region %04d", seq_len(groups)), each = weeks),
  week = rep(as_isoweek("1900-W01") + seq_len(weeks) - 1L, times = groups),
  n = rpois(groups * weeks, 20)
)
by_week <- counts[order(counts$week, counts$region), ]
shuffled <- counts[sample.int(nrow(counts)), ]
tbl <- tibble::as_tibble(counts)
tbl_by_week <- tibble::as_tibble(by_week)
tbl_shuffled <- tibble::as_tibble(shuffled)
# dplyr groups by the week's bare index: counting weeks the usual way.
tbl$index <- as.vector(unclass(tbl$week))
to <- as_epiweek(NA)

fns <- list(
  rebin_sorted = function() rebin_weeks(counts, week, n, region, to = to),
  rebin_sorted_whole = function() rebin_weeks(counts, week, n, region, to = to, whole = TRUE),
  rebin_by_week = function() rebin_weeks(by_week, week, n, region, to = to),
  rebin_shuffled = function() rebin_weeks(shuffled, week, n, region, to = to),
  dplyr_group_week = function() summarise(group_by(tbl, region, index), n = sum(n), .groups = "drop"),
  dplyr_group = function() summarise(group_by(tbl, region), n = sum(n)),
  dplyr_group_by_week = function() summarise(group_by(tbl_by_week, region), n = sum(n)),
  dplyr_group_shuffled = function() summarise(group_by(tbl_shuffled, region), n = sum(n))
)
medians <- time_rounds(fns, rounds, cpu)
cat(sprintf("\n%d groups x %d weeks = %.0f rows, median %s of %d rounds, R %s, dplyr %s\n\n", groups,
            weeks, as.double(groups) * weeks, if (cpu) "processor time" else "elapsed time", rounds,
            getRversion(), packageVersion("dplyr")))
cat(sprintf("%-22s %9s\n", "job", "seconds"))
for (f in names(medians)) cat(sprintf("%-22s %9.2f\n", f, medians[[f]]))
ratio <- function(a, b) medians[[a]] / medians[[b]]
cat(sprintf("\n%-58s %5s %s\n", "ratio", "value", "target"))
cat(sprintf("%-58s %5.2f %s\n", c(
  "rebin_weeks(), by region and week / group_by(region, week)",
  "rebin_weeks(), by region and week / group_by(region)",
  "rebin_weeks(whole = TRUE) / group_by(region)",
  "rebin_weeks(), by week and region / group_by(region)",
  "rebin_weeks(), shuffled / group_by(region)"),
  c(ratio("rebin_sorted", "dplyr_group_week"), ratio("rebin_sorted", "dplyr_group"),
    ratio("rebin_sorted_whole", "dplyr_group"), ratio("rebin_by_week", "dplyr_group_by_week"),
    ratio("rebin_shuffled", "dplyr_group_shuffled")),
  "<= 3"), sep = "")

# week_convention() on a million rows of %U week numbers: every convention
# is tried on every row.
n <- 1e6
days <- as.Date("1950-01-01") + sample.int(40000, n, replace = TRUE)
year <- as.integer(format(days, "%Y"))
number <- as.integer(format(days, "%U"))
label <- sprintf("%d-W%02d", year, number)
conventions <- nrow(getFromNamespace("convention_systems", "kivund"))
medians <- time_rounds(list(
  numbers = function() week_convention(days, year, number),
  labels = function() week_convention(days, label = label)
), rounds, cpu)
cat(sprintf("\nweek_convention(), %.0f rows, %d conventions tried, median of %d rounds\n", n, conventions,
            rounds))
cat(sprintf("%-10s %8.3f s in all, %8.4f s per convention (target < 1)\n", names(medians), medians,
            medians / conventions), sep = "")
