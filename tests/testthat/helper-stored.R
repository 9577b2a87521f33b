# The objects that data-raw/stored-fixtures.R saved into fixtures/ and that
# test-stored.R reads back: a week vector of every kind (the ISO one named),
# and a data frame and a tibble holding them all. Built here from dates, by
# the version under test, to be held against what an earlier version saved.

stored_days <- as.Date(c("1900-01-01", "2020-12-31", "2021-01-03", NA, "2099-12-31"))

stored_weeks <- function() {
  weeks <- c(list(isoweek = as_isoweek(stored_days), epiweek = as_epiweek(stored_days)),
             stats::setNames(lapply(1:7, function(f) as_yearweek(stored_days, f)),
                             paste0("yearweek_", 1:7)))
  names(weeks$isoweek) <- letters[seq_along(stored_days)]
  weeks
}

stored_frame <- function(weeks = stored_weeks()) {
  columns <- lapply(weeks, function(w) { names(w) <- NULL; w })
  data.frame(columns, cases = c(3L, 1L, 4L, 1L, 5L))
}

stored_fixture <- function(name) test_path("fixtures", paste0(name, ".rds"))
