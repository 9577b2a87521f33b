# Installs kivund from this source tree into a library, the one way every
# tool does: the test command (tools/run-tests.R), the reliability suite,
# the benchmarks and the site.
#
#   Rscript tools/install-tree.R LIB [--no-test-load]
#
# or, from R, source("tools/install-tree.R") and install_tree(LIB).
#
# It builds from a private copy of the package's files, never in the tree
# itself, so that builds from one tree never share object files: CI runs
# two Rs, and the reliability suite two builds, side by side. Extra
# compiler flags reach the build through R_MAKEVARS_USER, as for any
# R CMD INSTALL; the native files compile on every core unless MAKEFLAGS
# says otherwise. The build's output is shown only when it fails.
# --no-test-load skips loading the installed package (a sanitizer build
# loads only with its runtime preloaded). Run from the package root.

# TRUE when installed; FALSE, with the build's output shown, otherwise.
install_tree <- function(lib, test_load = TRUE) {
  if (!file.exists("DESCRIPTION") || !dir.exists("R")) {
    stop("install the tree from the kivund package root", call. = FALSE)
  }
  dir.create(lib, recursive = TRUE, showWarnings = FALSE)
  cores <- parallel::detectCores()
  makeflags <- if (nzchar(Sys.getenv("MAKEFLAGS"))) character() else
    paste0("MAKEFLAGS=-j", if (is.na(cores)) 1L else cores)
  work <- tempfile("kivund-src-")
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  source_copy <- file.path(work, "kivund")
  dir.create(source_copy, recursive = TRUE)
  package_files <- c("DESCRIPTION", "NAMESPACE", "LICENSE", "NEWS.md", "R", "src",
                     "inst", "man", "data", "vignettes", "build")
  file.copy(intersect(package_files, dir()), source_copy, recursive = TRUE)
  # Object files a build in the tree itself left behind.
  unlink(dir(file.path(source_copy, "src"), pattern = "[.](o|so|dll)$", full.names = TRUE))
  log <- file.path(work, "install.log")
  status <- system2(file.path(R.home("bin"), "R"),
                    c("CMD", "INSTALL", "--no-docs", if (!test_load) "--no-test-load",
                      paste0("--library=", shQuote(lib)), shQuote(source_copy)),
                    stdout = log, stderr = log, env = makeflags)
  if (status != 0) {
    writeLines(readLines(log, warn = FALSE))
    message("install-tree: R CMD INSTALL failed, status ", status)
    return(FALSE)
  }
  TRUE
}

if (sys.nframe() == 0L) {
  args <- commandArgs(TRUE)
  lib <- setdiff(args, "--no-test-load")
  if (length(lib) != 1L) {
    stop("usage: Rscript tools/install-tree.R LIB [--no-test-load]", call. = FALSE)
  }
  quit(status = if (install_tree(lib, test_load = !"--no-test-load" %in% args)) 0L else 1L)
}
