# The repository ships its vignettes built, in inst/doc with their index in
# build/vignette.rds, as a tarball from R CMD build does: `R CMD INSTALL .`
# then installs them, and vignette() finds them, on a machine with nothing
# but R (no knitr, rmarkdown or pandoc).
#
# After changing a vignette, rebuild them from the package root, inside the
# database servers so that the database vignette shows PostgreSQL too:
#
#   bash tools/with-databases.sh Rscript tools/build-vignettes.R
#
# CI checks that the shipped vignettes were built from the sources as they
# are (.ci/check, against the tarball it builds):
#
#   Rscript tools/build-vignettes.R --check REPO UNPACKED_TARBALL
args <- commandArgs(TRUE)

shipped_index <- function(root) {
  index <- readRDS(file.path(root, "build", "vignette.rds"))
  index[order(index$File), c("File", "Title", "PDF", "R"), drop = FALSE]
}

check_shipped <- function(repo, built) {
  problems <- character()
  sources <- list.files(file.path(repo, "vignettes"), pattern = "[.]Rmd$")
  for (source in sources) {
    copy <- file.path(repo, "inst", "doc", source)
    if (!file.exists(copy) ||
        !identical(readLines(copy, warn = FALSE),
                   readLines(file.path(repo, "vignettes", source), warn = FALSE))) {
      problems <- c(problems, sprintf("inst/doc/%s differs from vignettes/%s", source, source))
    }
  }
  ours <- sort(list.files(file.path(repo, "inst", "doc")))
  theirs <- sort(list.files(file.path(built, "inst", "doc")))
  if (!identical(ours, theirs)) {
    problems <- c(problems, sprintf("inst/doc holds %s; R CMD build makes %s",
                                    paste(ours, collapse = ", "), paste(theirs, collapse = ", ")))
  }
  if (!file.exists(file.path(repo, "build", "vignette.rds")) ||
      !identical(shipped_index(repo), shipped_index(built))) {
    problems <- c(problems, "build/vignette.rds differs from the index R CMD build makes")
  }
  if (length(problems)) {
    cat("The built vignettes in the repository are out of date:", paste("-", problems),
        "Rebuild them: bash tools/with-databases.sh Rscript tools/build-vignettes.R",
        sep = "\n")
    quit(status = 1)
  }
  cat("build-vignettes: the shipped vignettes match their sources\n")
}

rebuild <- function() {
  if (!file.exists("DESCRIPTION") || !dir.exists("vignettes")) {
    stop("run this script from the kivund package root", call. = FALSE)
  }
  repo <- getwd()
  # R CMD build makes them anew; the old ones would only be in its way.
  unlink(file.path(repo, c("inst/doc", "build")), recursive = TRUE)
  if (length(list.files(file.path(repo, "inst"), all.files = TRUE, no.. = TRUE)) == 0L) {
    unlink(file.path(repo, "inst"), recursive = TRUE)
  }
  work <- tempfile("vignettes-")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE))
  owd <- setwd(work)
  status <- system2(file.path(R.home("bin"), "R"), c("CMD", "build", "--no-manual", shQuote(repo)))
  if (status != 0) stop("R CMD build failed", call. = FALSE)
  tarball <- list.files(pattern = "^kivund_.*[.]tar[.]gz$")
  utils::untar(tarball, files = c("kivund/inst/doc", "kivund/build/vignette.rds"))
  setwd(owd)
  dir.create(file.path(repo, "inst", "doc"), recursive = TRUE)
  dir.create(file.path(repo, "build"), showWarnings = FALSE)
  built <- list.files(file.path(work, "kivund", "inst", "doc"), full.names = TRUE)
  file.copy(built, file.path(repo, "inst", "doc"))
  file.copy(file.path(work, "kivund", "build", "vignette.rds"), file.path(repo, "build"),
            overwrite = TRUE)
  cat("build-vignettes: wrote", paste0("inst/doc/", basename(built)), "build/vignette.rds\n")
}

if (length(args) && args[[1]] == "--check") check_shipped(args[[2]], args[[3]]) else rebuild()
