# The package's R files as the source tree holds them: tools/run-tests.R
# runs the tests beside them (R CMD check's copy of the tests has none).

# The names that each file's top-level code defines: `name <- ...`,
# `name = ...` and `name <<- ...`, except where a value other than a
# function is made from the name's earlier value (`x <- x[keep, ]`), which
# refines it.
top_level_names <- function(file) {
  assigns <- c("<-", "=", "<<-")
  exprs <- parse(file, keep.source = FALSE, encoding = "UTF-8")
  names <- lapply(exprs, function(e) {
    if (!is.call(e) || !as.character(e[[1L]])[[1L]] %in% assigns || !is.name(e[[2L]])) return(NULL)
    name <- as.character(e[[2L]])
    value <- e[[3L]]
    is_function <- is.call(value) && identical(value[[1L]], as.name("function"))
    if (is_function || !name %in% all.names(value)) name
  })
  unlist(names)
}

test_that("no function or object of the package is defined twice", {
  dir <- test_path("..", "..", "R")
  skip_if_not(dir.exists(dir), "no R/ beside the tests")
  files <- list.files(dir, pattern = "[.][Rr]$", full.names = TRUE)
  expect_gt(length(files), 10L)
  defined <- do.call(rbind, lapply(files, function(file) {
    names <- top_level_names(file)
    data.frame(name = as.character(names), file = rep(basename(file), length(names)))
  }))
  expect_true("abort_kivund" %in% defined$name)
  # A later definition replaces an earlier one as the package loads, in the
  # order of the Collate field: one of the two is never used.
  twice <- defined[defined$name %in% defined$name[duplicated(defined$name)], , drop = FALSE]
  twice <- twice[order(twice$name), , drop = FALSE]
  expect(nrow(twice) == 0L,
         paste(c("defined more than once:", sprintf("%s (%s)", twice$name, twice$file)), collapse = "\n"))
})
