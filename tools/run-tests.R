# Installs kivund from this source tree into a temporary library and runs
# its testthat suite against that installation.
#
#   Rscript tools/run-tests.R
#
# Run from the package root. Extra compiler flags reach the build through
# R_MAKEVARS_USER (tools/install-tree.R). The last line printed is
# "N passed, N failed" (expectations passed; expectations failed plus tests
# that stopped on an error); the exit status is non-zero on any failure.
# Before it, a table of the slowest test files, in wall-clock and CPU time.
#
# The long sweeps (every day of two centuries in every engine, plots at
# many sizes, every zone and its transitions) run on a small fixed sample
# that keeps their edge cases, so that the suite runs in under a minute
# after each change; CI runs them whole with
#
#   KIVUND_EXHAUSTIVE=true Rscript tools/run-tests.R

if (!file.exists("DESCRIPTION") || !dir.exists("tests/testthat")) {
  stop("run this script from the kivund package root", call. = FALSE)
}

# KIVUND_TEST_LIB names a library that already holds a build to test (a
# sanitizer build, say); otherwise the source tree is installed afresh
# (tools/install-tree.R).
lib <- Sys.getenv("KIVUND_TEST_LIB")
if (!nzchar(lib)) {
  source(file.path("tools", "install-tree.R"), local = TRUE)
  lib <- tempfile("kivund-lib-")
  if (!install_tree(lib)) {
    cat("0 passed, 1 failed\n")
    quit(status = 1)
  }
}

.libPaths(c(lib, .libPaths()))
# As devtools::test() does: the tests that CRAN's machines would skip (a
# second R process, snapshots) run here.
Sys.setenv(NOT_CRAN = "true")
suppressPackageStartupMessages(library(testthat))
# Every failure is counted and shown: testthat stops a run after ten by default.
options(testthat.progress.max_fails = Inf)
# KIVUND_TEST_FILTER, a regular expression on test file names, runs a
# subset; KIVUND_TEST_EXCLUDE runs all but the files it matches.
filter <- Sys.getenv("KIVUND_TEST_FILTER")
exclude <- Sys.getenv("KIVUND_TEST_EXCLUDE")
if (nzchar(filter) && nzchar(exclude)) stop("set KIVUND_TEST_FILTER or KIVUND_TEST_EXCLUDE, not both")
results <- as.data.frame(test_dir(
  "tests/testthat",
  filter = if (nzchar(filter)) filter else if (nzchar(exclude)) exclude else NULL,
  invert = nzchar(exclude),
  package = "kivund",
  load_package = "installed",
  reporter = ProgressReporter$new(show_praise = FALSE),
  stop_on_failure = FALSE
))

# Which versions of the packages kivund works with the suite ran against.
if (file.exists("tools/versions.R")) {
  source("tools/versions.R", local = TRUE)
  print_versions(sprintf("R %s; the suite loaded:", getRversion()))
}

# Where the time went: each file's wall-clock and CPU (user + system) time,
# the slowest last-but-one in the log so that a slow test is found where it
# was added. CPU time is the figure to judge on a machine shared with other
# work, where wall-clock time also counts the waiting.
if (nrow(results)) {
  per_file <- aggregate(cbind(real, cpu = user + system) ~ file, data = results, FUN = sum)
  per_file <- per_file[order(per_file$real, decreasing = TRUE), , drop = FALSE]
  cat("\nTime per test file (seconds):\n")
  slowest <- utils::head(per_file, 10)
  cat(sprintf("  %-28s %6.1f wall %6.1f cpu\n", slowest$file, slowest$real, slowest$cpu), sep = "")
  cat(sprintf("  %-28s %6.1f wall %6.1f cpu (%d files)%s\n", "all", sum(per_file$real),
              sum(per_file$cpu), nrow(per_file),
              if (identical(Sys.getenv("KIVUND_EXHAUSTIVE"), "true")) ", exhaustive cases on"
              else ", exhaustive cases off (KIVUND_EXHAUSTIVE=true runs them)"))
}

passed <- sum(results$passed)
failed <- sum(results$failed) + sum(results$error)
cat(sprintf("%d passed, %d failed\n", passed, failed))
quit(status = if (failed > 0) 1 else 0)
