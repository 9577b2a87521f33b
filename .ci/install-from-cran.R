# Rscript .ci/install-from-cran.R LIB PKG...
# Builds PKG and every package it needs (Depends, Imports, LinkingTo) from
# CRAN source into LIB, seeing only LIB and R's own library, so that no
# dependency is satisfied by an older copy elsewhere. What LIB already holds
# at CRAN's current version is kept. The repository is R's own option
# (.ci/build-r.sh gives the R it builds the machine R's).
args <- commandArgs(TRUE)
lib <- args[[1]]
wanted <- args[-1]
dir.create(lib, recursive = TRUE, showWarnings = FALSE)
# A build that was stopped (a CI run or session ended mid-way) leaves its
# lock behind, and R refuses to install over it; nothing else installs here.
unlink(list.files(lib, pattern = "^00LOCK", full.names = TRUE), recursive = TRUE)
.libPaths(c(lib, .Library))

repos <- getOption("repos")
if (!length(repos) || any(repos == "@CRAN@")) stop("R has no repository set: getOption(\"repos\")")
db <- available.packages(repos = repos)
base <- rownames(installed.packages(.Library, priority = "base"))
needed <- unique(c(wanted, unlist(tools::package_dependencies(
  wanted, db = db, which = c("Depends", "Imports", "LinkingTo"), recursive = TRUE
))))
needed <- setdiff(needed, c(base, "R"))
have <- installed.packages(lib)[, "Version"]
current <- needed %in% names(have) &
  have[needed] == db[match(needed, rownames(db)), "Version"]
todo <- needed[!current]
if (length(todo)) {
  cat("install-from-cran: building", length(todo), "packages into", lib, "\n")
  # No byte-compiling: it is a good share of the time of installing R code,
  # for speed that CI's tests do not need.
  # Several packages at once build side by side, but each with make's
  # MAKEFLAGS cleared: one package alone (duckdb) builds faster one at a
  # time with MAKEFLAGS' jobs, KIVUND_INSTALL_NCPUS=1.
  ncpus <- as.integer(Sys.getenv("KIVUND_INSTALL_NCPUS", parallel::detectCores()))
  install.packages(todo, lib = lib, repos = repos, dependencies = NA, Ncpus = ncpus,
                   quiet = TRUE, INSTALL_opts = "--no-byte-compile")
}
missing <- needed[!vapply(needed, function(p) nzchar(system.file(package = p, lib.loc = lib)), TRUE)]
if (length(missing)) {
  stop("could not install from CRAN: ", paste(missing, collapse = ", "))
}
