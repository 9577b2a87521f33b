# A season chart against the same plot on a plain week axis.
#
#   Rscript bench/season-plot.R [ROUNDS] [cpu]
#
# Run with kivund on the library path (bench/run installs the source tree
# first). Ten ISO seasons of weekly counts (2016/17 to 2025/26, two with a
# week 53), one line per season coloured by season; each plot is built and
# drawn (ggplotGrob() and grid.draw() on an 8 x 4 inch png device) ROUNDS
# times in a fresh random order each round. Prints both medians and the
# ratio of the season axis to the week axis.

args <- commandArgs(trailingOnly = TRUE)
rounds <- as.integer(if (length(args) >= 1) args[[1]] else 21)
cpu <- length(args) >= 2 && args[[2]] == "cpu"
suppressPackageStartupMessages({library(kivund); library(ggplot2)})
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))

set.seed(29)
week <- seq(make_isoweek(2016, 40), make_isoweek(2026, 39), by = 1)
counts <- data.frame(week = week, n = rpois(length(week), 50 + 40 * sin(week_of_season(week) / 9)))
base <- ggplot(counts, aes(week, n, colour = week_season(week))) + geom_line()
plots <- list(week_axis = base, season_axis = base + scale_x_week(season = 40))

path <- tempfile(fileext = ".png")
grDevices::png(path, width = 8, height = 4, units = "in", res = 96)
draw <- function(plot) function() {
  grid::grid.newpage()
  grid::grid.draw(ggplotGrob(plot))
}
medians <- time_rounds(lapply(plots, draw), rounds, cpu)
invisible(grDevices::dev.off())
unlink(path)

cat(sprintf("ggplot2 %s, %d rounds, %s time\n", packageVersion("ggplot2"), rounds,
            if (cpu) "processor" else "clock"))
cat(sprintf("%-12s %8.1f ms\n", names(medians), medians * 1000), sep = "")
cat(sprintf("ratio season/week: %.2f\n", medians[["season_axis"]] / medians[["week_axis"]]))
