# Prints the version and library of each package kivund works with that the
# current session has loaded (or, with --installed, would load), so that a
# CI log says which versions a run tested against.
#
#   Rscript .ci/versions.R --installed
kivund_partners <- c("vctrs", "rlang", "cli", "dplyr", "tidyr", "tibble", "pillar", "ggplot2",
                     "scales", "dbplyr", "DBI", "data.table", "duckdb", "RPostgres",
                     "RPostgreSQL", "RSQLite", "RMariaDB", "tsibble", "feasts", "lubridate",
                     "clock", "jsonlite", "readr", "testthat", "knitr", "rmarkdown", "DT")

print_versions <- function(title, installed = FALSE) {
  where <- function(pkg) {
    path <- if (installed) find.package(pkg, quiet = TRUE) else getNamespaceInfo(pkg, "path")
    if (length(path)) dirname(path[[1]]) else NA_character_
  }
  present <- if (installed) {
    vapply(kivund_partners, function(p) length(find.package(p, quiet = TRUE)) > 0L, TRUE)
  } else {
    kivund_partners %in% loadedNamespaces()
  }
  pkgs <- kivund_partners[present]
  versions <- vapply(pkgs, function(p) format(utils::packageVersion(p, lib.loc = where(p))), "")
  libs <- vapply(pkgs, where, "")
  cat(title, "\n", sep = "")
  for (lib in unique(libs)) {
    cat("  ", lib, ": ", paste(pkgs[libs == lib], versions[libs == lib], collapse = ", "), "\n",
        sep = "")
  }
  absent <- setdiff(kivund_partners, pkgs)
  if (length(absent)) cat("  ", if (installed) "not installed" else "not loaded", ": ",
                          paste(absent, collapse = ", "), "\n", sep = "")
}

if (sys.nframe() == 0L && "--installed" %in% commandArgs(TRUE)) {
  print_versions(sprintf("R %s; packages R would load:", getRversion()), installed = TRUE)
}
