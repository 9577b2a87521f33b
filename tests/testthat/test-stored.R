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
