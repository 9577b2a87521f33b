# README.md and tools/readme.R sit beside the tests in the source tree only:
# this runs from tools/run-tests.R, not from R CMD check's copy of the tests.
test_that("every code block of the README runs in a fresh session and prints what it shows", {
  root <- test_path("..", "..")
  readme <- file.path(root, "README.md")
  script <- file.path(root, "tools", "readme.R")
  skip_if_not(file.exists(readme) && file.exists(script), "no README beside the tests")
  for (pkg in c("dplyr", "tidyr", "ggplot2", "data.table")) skip_if_not_installed(pkg)
  libs <- paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep))
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), c(script, readme),
                                  stdout = TRUE, stderr = TRUE, env = libs))
  expect_null(attr(out, "status"), label = paste(c("tools/readme.R:", out), collapse = "\n"))
  expect_match(out, "^README.md: [0-9]+ code blocks, [0-9]+ as shown, 0 not$", all = FALSE)
})
