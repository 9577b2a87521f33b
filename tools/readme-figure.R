# Draws the epidemic curve shown in README.md into man/figures/epicurve.png.
#
#   Rscript tools/readme-figure.R
#
# Run from the package root with kivund, dplyr and ggplot2 installed.
suppressPackageStartupMessages({
  library(kivund)
  library(dplyr)
  library(ggplot2)
})
set.seed(2021)
onset <- as.Date("2020-11-20") + round(rgamma(400, shape = 6, rate = 0.12))
counts <- tibble(onset = onset) %>%
  mutate(week = as_epiweek(onset)) %>%
  count(week)
plot <- ggplot(counts, aes(week, n)) +
  geom_col(fill = "#3b7ea1") +
  labs(x = "Week of onset (MMWR)", y = "Cases") +
  theme_minimal(base_size = 12) +
  theme(plot.margin = margin(5, 25, 5, 5))
ggsave("man/figures/epicurve.png", plot, width = 7, height = 3, dpi = 96, bg = "white")
