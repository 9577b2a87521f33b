# Saves the stored-object fixtures of tests/testthat/fixtures: a week
# vector of every kind, and a data frame and a tibble holding them, as this
# version of kivund writes them. Every later version must read them back
# identically (tests/testthat/test-stored.R). Run from the package root,
# with kivund and tibble installed, only to add fixtures: the files that
# exist are the record of what earlier versions saved, never rewritten.
#
#   Rscript data-raw/stored-fixtures.R
#
# Saved with serialization version 3, which saveRDS() writes by default
# since R 3.6.0: the fixtures are then the bytes users' own .rds files
# hold, ALTREP compact sequences included. Every R kivund supports (4.1
# on) reads it.

suppressPackageStartupMessages(library(kivund))
source(file.path("tests", "testthat", "helper-stored.R"))
version <- as.character(utils::packageVersion("kivund"))
dir <- file.path("tests", "testthat", "fixtures")
dir.create(dir, showWarnings = FALSE)

weeks <- stored_weeks()
frame <- stored_frame(weeks)
objects <- c(weeks, list(data_frame = frame, tibble = tibble::as_tibble(frame),
                         # The labels this version writes, to hold later ones to.
                         labels = lapply(weeks, format)))
for (name in names(objects)) {
  path <- file.path(dir, sprintf("%s-%s.rds", name, version))
  if (file.exists(path)) next
  saveRDS(objects[[name]], path, version = 3)
  cat("wrote", path, "\n")
}
