# Weekly counts written to CSV files and read back as weeks.

weekly_counts <- function() {
  cases <- linelist()
  cases$week <- as_epiweek(cases$onset)
  counts <- aggregate(id ~ week + region, data = transform(cases, week = format(week)),
                      FUN = length)
  data.frame(week = as_epiweek(counts$week), region = counts$region, n = counts$id)
}

test_that("write.csv() writes labels that read.csv() and the constructors bring back", {
  counts <- weekly_counts()
  path <- tempfile(fileext = ".csv")
  on.exit(unlink(path))
  write.csv(counts, path, row.names = FALSE)
  expect_identical(readLines(path)[1:2], c('"week","region","n"', '2020-W51,"N",1'))
  back <- read.csv(path)
  back$week <- as_epiweek(back$week)
  expect_identical(back, counts)
  # Read as factors, the labels come back all the same.
  as_factors <- read.csv(path, stringsAsFactors = TRUE)
  expect_identical(as_epiweek(as_factors$week), counts$week)
})

test_that("readr writes labels and reads them back as weeks", {
  skip_if_not_installed("readr")
  counts <- weekly_counts()
  path <- tempfile(fileext = ".csv")
  on.exit(unlink(path))
  readr::write_csv(counts, path)
  expect_identical(readLines(path)[1:2], c("week,region,n", "2020-W51,N,1"))
  back <- readr::read_csv(path, col_types = "cci", progress = FALSE)
  expect_identical(as_epiweek(back$week), counts$week)
  expect_identical(back$n, counts$n)
  # A layout written by another system reads with its format.
  readr::write_csv(transform(counts, week = format(week, format = "%G%V")), path)
  back <- readr::read_csv(path, col_types = "cci", progress = FALSE)
  expect_identical(as_epiweek(back$week, format = "%G%V"), counts$week)
})

test_that("data.table::fwrite() needs the labels made first, as ?format says", {
  skip_if_not_installed("data.table")
  counts <- weekly_counts()
  path <- tempfile(fileext = ".csv")
  on.exit(unlink(path))
  # On its own, fwrite() writes the bare week indices: the reason for the recipe.
  data.table::fwrite(counts, path)
  expect_identical(readLines(path)[2], paste0(unclass(counts$week)[1], ",N,1"))
  data.table::fwrite(transform(counts, week = format(week)), path)
  back <- data.table::fread(path)
  back$week <- as_epiweek(back$week)
  expect_identical(as.data.frame(back), counts)
})
