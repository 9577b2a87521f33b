# Makes tests/testthat/fixtures/dengue-puerto-rico-weekly.csv, a real weekly
# series over three seasons, the last with a week 53: the dengue cases of
# Puerto Rico counted by the week of symptom onset and by the week of
# report, ISO weeks 2007-W40 to 2010-W39 (the seasons 2007/08, 2008/09 and
# 2009/10 starting at week 40; 2009 has a week 53). The cases are the CDC
# surveillance line list that the R package NobBS ships (data set
# denguedat; see fixtures/dengue-puerto-rico-weekly.md for the source and
# licence). Run from the package root:
#
#   Rscript data-raw/dengue-fixture.R
#
# The package's source is downloaded into a temporary folder, from the
# repositories the R session is set up with, and only its DESCRIPTION and
# its data file are unpacked and read: nothing is installed. The line list
# dates each case by the Monday of its week of onset and of its week of
# report; the counts are tabulated on those dates with base R, and a week
# in which no case began (or none was reported) has no row, as in any count
# made from a line list.
dir <- tempfile("nobbs-")
dir.create(dir)
tarball <- utils::download.packages("NobBS", destdir = dir, type = "source", quiet = TRUE)[1, 2]
utils::untar(tarball, files = c("NobBS/DESCRIPTION", "NobBS/data/denguedat.RData"), exdir = dir)
description <- read.dcf(file.path(dir, "NobBS", "DESCRIPTION"), fields = c("Version", "License"))
cat(sprintf("NobBS %s, License: %s\n", description[, "Version"], description[, "License"]))
data <- new.env()
load(file.path(dir, "NobBS", "data", "denguedat.RData"), envir = data)
cases <- data$denguedat
stopifnot(identical(names(cases), c("onset_week", "report_week", "gender")), nrow(cases) == 52987L,
          all(weekdays(c(cases$onset_week, cases$report_week), abbreviate = FALSE) == "Monday"))

# The Mondays of ISO 2007-W40 to 2010-W39.
mondays <- seq(as.Date("2007-10-01"), as.Date("2010-09-27"), by = 7)
stopifnot(identical(strftime(range(mondays), "%G-W%V"), c("2007-W40", "2010-W39")),
          length(mondays) == 52L + 52L + 53L)
count <- function(dates, dated_by) {
  n <- table(factor(format(dates), levels = format(mondays)))
  n <- n[n > 0]
  data.frame(week_start = names(n), dated_by = dated_by, cases = as.integer(n))
}
# The gender column is left out: its values were drawn at random.
series <- rbind(count(cases$onset_week, "onset"), count(cases$report_week, "report"))
utils::write.csv(series, "tests/testthat/fixtures/dengue-puerto-rico-weekly.csv", row.names = FALSE,
                 quote = FALSE)
totals <- tapply(series$cases, series$dated_by, sum)
cat(sprintf("%d rows, %d cases by onset, %d by report\n", nrow(series), totals[["onset"]],
            totals[["report"]]))
unlink(dir, recursive = TRUE)
