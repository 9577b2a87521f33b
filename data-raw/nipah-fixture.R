# Makes tests/testthat/fixtures/nipah-malaysia-weekly.csv, a real weekly
# series whose seasons have a week 53: the weekly onsets of human Nipah
# virus encephalitis in Malaysia and Singapore, January 1997 to April 1999,
# as the data package 'outbreaks' ships them (data set nipah_malaysia; see
# fixtures/nipah-malaysia-weekly.md for the source and licence). Run from
# the package root:
#
#   Rscript data-raw/nipah-fixture.R
#
# The package goes into a private temporary library, from the repositories
# the R session is set up with, and only its data are read. Nothing is
# changed: the rows, columns and counts are written as published, the
# dates as "YYYY-MM-DD".
lib <- tempfile("outbreaks-lib-")
dir.create(lib)
utils::install.packages("outbreaks", lib = lib, quiet = TRUE)
description <- utils::packageDescription("outbreaks", lib.loc = lib)
cat(sprintf("outbreaks %s, License: %s\n", description$Version, description$License))
data <- new.env()
utils::data("nipah_malaysia", package = "outbreaks", lib.loc = lib, envir = data)
series <- as.data.frame(data$nipah_malaysia)
stopifnot(identical(names(series), c("date", "perak", "negeri_sembilan", "selangor", "singapore")),
          nrow(series) == 49L)
series$date <- format(series$date, "%Y-%m-%d")
utils::write.csv(series, "tests/testthat/fixtures/nipah-malaysia-weekly.csv", row.names = FALSE,
                 quote = FALSE)
unlink(lib, recursive = TRUE)
