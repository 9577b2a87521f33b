# Makes data/linelist.rda, the simulated outbreak that the README and the
# vignettes count by week. Run from the package root:
#
#   Rscript data-raw/linelist.R
#
# The random generator is named in full, so that every R from 3.6 on makes
# the same cases.
set.seed(2021, kind = "Mersenne-Twister", normal.kind = "Inversion", sample.kind = "Rejection")
n <- 400L
# Onsets rise and fall over six weeks or so around the turn of 2020, a year
# of 53 ISO and epi weeks.
onset <- as.Date("2020-11-20") + round(rgamma(n, shape = 6, rate = 0.12))
region <- sample(c("North", "South"), n, replace = TRUE, prob = c(0.6, 0.4))
onset[sample(n, 5L)] <- NA  # onset not known
linelist <- data.frame(id = seq_len(n), onset = onset, region = region)
save(linelist, file = "data/linelist.rda", compress = "bzip2", version = 2)
