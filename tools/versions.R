# Prints the version and library of each package kivund works with (those
# DESCRIPTION names) that the current session has loaded (or, with
# --installed, would load), so that a log (the test command's, CI's) says
# which versions a run tested against and which packages it lacked.
#
#   Rscript tools/versions.R --installed
source(file.path("tools", "packages.R"), local = TRUE)
kivund_partners <- kivund_packages(".")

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
  lacking <- setdiff(kivund_partners, pkgs)
  lacking <- lacking[!vapply(lacking, function(p) length(find.package(p, quiet = TRUE)) > 0L, TRUE)]
  if (length(lacking)) {
    cat("  not installed here: ", paste(lacking, collapse = ", "),
        "\n", sep = "")
  }
}

if (sys.nframe() == 0L && "--installed" %in% commandArgs(TRUE)) {
  print_versions(sprintf("R %s; packages R would load:", getRversion()), installed = TRUE)
}
