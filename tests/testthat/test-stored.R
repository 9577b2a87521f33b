# Class tags and the integer encoding are a stored format: week vectors and
# the Dates made from them must come back from disk unchanged and usable.

test_that("week vectors and their Dates survive saveRDS() and serialize()", {
  days <- as.Date(c("2020-12-31", NA, "2024-01-01"))
  objects <- list(iso = as_isoweek(days), epi = as_epiweek(days),
                  wednesday = as_yearweek(days, 3L), sunday = as_yearweek(days, 7L))
  objects$starts <- as.Date(objects$wednesday)
  path <- tempfile(fileext = ".rds")
  on.exit(unlink(path))
  for (name in names(objects)) {
    object <- objects[[name]]
    saveRDS(object, path)
    from_file <- readRDS(path)
    from_bytes <- unserialize(serialize(object, NULL))
    from_xdr <- unserialize(serialize(object, NULL, xdr = FALSE, version = 2))
    for (copy in list(from_file, from_bytes, from_xdr)) {
      expect_identical(copy, object, info = name)
      expect_identical(typeof(copy), if (name == "starts") "double" else "integer", info = name)
    }
  }
  restored <- readRDS({ saveRDS(objects$wednesday, path); path })
  expect_identical(format(restored), format(objects$wednesday))
  expect_identical(as.Date(restored), objects$starts)
})

test_that("week vectors, data frames and tibbles saved by earlier versions read back identically", {
  # fixtures/ holds the files data-raw/stored-fixtures.R saved, named
  # <object>-<version>.rds, from each version that added them.
  files <- list.files(test_path("fixtures"), pattern = "^labels-.*\\.rds$")
  versions <- sub("^labels-(.*)\\.rds$", "\\1", files)
  expect_true(length(versions) > 0)
  weeks <- stored_weeks()
  frame <- stored_frame(weeks)
  for (version in versions) {
    read <- function(name) readRDS(test_path("fixtures", sprintf("%s-%s.rds", name, version)))
    labels <- read("labels")
    expect_identical(names(labels), names(weeks))
    for (name in names(weeks)) {
      stored <- read(name)
      info <- paste(name, "saved by", version)
      expect_identical(class(stored), class(weeks[[name]]), info = info)
      # The indices and names.
      expect_identical(unclass(stored), unclass(weeks[[name]]), info = info)
      expect_identical(format(stored), labels[[name]], info = info)
      expect_identical(format(stored), format(weeks[[name]]), info = info)
    }
    expect_identical(read("data_frame"), frame, info = version)
    # Column by column, so that the tibble's own attributes, which tibble
    # versions may set differently, don't count.
    stored <- read("tibble")
    expect_s3_class(stored, "tbl_df")
    expect_identical(c(unclass(stored)), c(unclass(frame)), info = version)
  }
})
