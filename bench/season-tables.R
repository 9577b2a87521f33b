# complete_season_weeks() against tidyr::complete(), and season_baseline()
# against the same band made with dplyr, side by side.
#
#   Rscript bench/season-tables.R [ROUNDS] [cpu]
#
# Run with kivund on the library path (bench/run installs the source tree
# first). 140 districts over ten ISO seasons (2016/17 to 2025/26, two with a
# week 53) of weekly counts, a fifth of the district-weeks without a row (no
# cases), and a population column. Each way runs ROUNDS times in a fresh
# random order each round (the fast ones 20 times over); prints the medians
# per call and the ratios of kivund's function to its peer.
#
# The peers are what users write for the same result:
#   complete: tidyr::complete(district, week = seq(min(week), max(week)),
#             fill = list(cases = 0L)), every week for every district;
#   baseline: the five seasons before 2025/26, grouped by district and week
#             number, summarised with mean, median, min, max and the
#             quartiles (week 53 of 2025/26's seasons compared with week 53
#             only: dplyr's band has the notch kivund's has not).

args <- commandArgs(trailingOnly = TRUE)
rounds <- as.integer(if (length(args) >= 1) args[[1]] else 21)
cpu <- length(args) >= 2 && args[[2]] == "cpu"
suppressPackageStartupMessages({library(kivund); library(dplyr); library(tidyr)})
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))

set.seed(140)
weeks <- seq(make_season_isoweek(2016, 40), make_season_isoweek(2025, 39), by = 1)
grid <- expand.grid(week_at = seq_along(weeks), district = sprintf("D%03d", 1:140),
                    KEEP.OUT.ATTRS = FALSE, stringsAsFactors = FALSE)
grid$week <- weeks[grid$week_at]
grid$week_at <- NULL
grid$cases <- rpois(nrow(grid), 20 * exp(-(week_of_season(grid$week) - 18)^2 / 40))
grid$population <- 1e5
counts <- tibble::as_tibble(grid[runif(nrow(grid)) > 0.2, ])
full <- complete_season_weeks(counts, week, district, fill = list(cases = 0L))

ways <- list(
  complete_kivund = function() complete_season_weeks(counts, week, district, fill = list(cases = 0L)),
  complete_tidyr = function() {
    tidyr::complete(counts, district, week = seq(min(week), max(week)), fill = list(cases = 0L))
  },
  baseline_kivund = function() season_baseline(full, week, cases, district, season = "2025/26"),
  baseline_dplyr = function() {
    full %>%
      mutate(season = week_season_year(week), number = week_number(week)) %>%
      filter(season >= 2020, season <= 2024) %>%
      group_by(district, number) %>%
      summarise(seasons = n(), mean = mean(cases), median = median(cases), min = min(cases),
                max = max(cases), q25 = quantile(cases, 0.25), q75 = quantile(cases, 0.75),
                .groups = "drop")
  }
)
# The fast ways run several times per round, so that each timing is well
# above the clock's resolution; the medians are per call.
reps <- c(complete_kivund = 20, complete_tidyr = 20, baseline_kivund = 20, baseline_dplyr = 1)
repeated <- Map(function(f, k) function() for (i in seq_len(k)) f(), ways, reps[names(ways)])
medians <- time_rounds(repeated, rounds, cpu) / reps[names(ways)]

cat(sprintf("%d rows, %d after completing; dplyr %s, tidyr %s; %d rounds, %s time\n",
            nrow(counts), nrow(full), packageVersion("dplyr"), packageVersion("tidyr"), rounds,
            if (cpu) "processor" else "clock"))
cat(sprintf("%-16s %8.1f ms\n", names(medians), medians * 1000), sep = "")
cat(sprintf("ratio complete_season_weeks/tidyr::complete: %.2f\n",
            medians[["complete_kivund"]] / medians[["complete_tidyr"]]))
cat(sprintf("ratio season_baseline/dplyr summary: %.2f\n",
            medians[["baseline_kivund"]] / medians[["baseline_dplyr"]]))
