# The README's Layout section against the source tree beside the tests. The
# README and the tree are there only in a checkout: this runs from
# tools/run-tests.R, and skips in R CMD check's copy of the tests.

source_root <- function() test_path("..", "..")

skip_without_source_tree <- function(root) {
  present <- file.exists(file.path(root, "README.md")) &&
    all(dir.exists(file.path(root, c("R", "src"))))
  skip_if_not(present, "no source tree beside the tests")
}

# The section's bullets, each as the text between backticks that it holds.
layout_bullets <- function(readme) {
  lines <- readLines(readme, warn = FALSE, encoding = "UTF-8")
  start <- grep("^## Layout\\s*$", lines)
  if (length(start) != 1L) return(NULL)
  headings <- grep("^## ", lines)
  end <- min(c(headings[headings > start], length(lines) + 1L)) - 1L
  section <- lines[seq(start + 1L, end)]
  bullet <- cumsum(grepl("^- ", section))
  bullets <- split(section[bullet > 0L], bullet[bullet > 0L])
  lapply(bullets, function(text) {
    text <- paste(text, collapse = "\n")
    gsub("`", "", regmatches(text, gregexpr("`[^`]+`", text))[[1]], fixed = TRUE)
  })
}

test_that("the README's layout names every file of R/ and src/", {
  root <- source_root()
  skip_without_source_tree(root)
  bullets <- layout_bullets(file.path(root, "README.md"))
  expect_false(is.null(bullets), label = "README.md has one section \"## Layout\"")
  named <- unlist(bullets, use.names = FALSE)
  files <- unlist(lapply(c("R", "src"), function(d) file.path(d, dir(file.path(root, d)))))
  # What a build in the tree leaves in src/ is no part of the tree.
  files <- files[!grepl("[.](o|so|dll)$", files)]
  unnamed <- files[!(files %in% named | basename(files) %in% named)]
  expect_identical(unnamed, character(),
                   label = "files of R/ and src/ that the README's layout does not name")
})

test_that("every file the README's layout names exists", {
  root <- source_root()
  skip_without_source_tree(root)
  bullets <- layout_bullets(file.path(root, "README.md"))
  missing <- unlist(lapply(bullets, function(tokens) {
    # A file: a path of plain characters ending in an extension. Paths
    # are from the package root; bare names are in the directory the
    # bullet is about, when it opens with one (`R/`, `reliability/`).
    files <- grep("^[A-Za-z0-9._/-]*[A-Za-z0-9_-][.][A-Za-z][A-Za-z0-9]*$", tokens, value = TRUE)
    directory <- if (length(tokens) && grepl("/$", tokens[[1]])) tokens[[1]] else NULL
    bare <- !grepl("/", files, fixed = TRUE)
    if (is.null(directory)) files <- files[!bare] else files[bare] <- paste0(directory, files[bare])
    files[!file.exists(file.path(root, files))]
  }), use.names = FALSE)
  expect_identical(missing, character(),
                   label = "files the README's layout names that do not exist")
})
