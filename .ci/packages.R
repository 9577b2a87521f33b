# The R packages CI installs and reports, read from DESCRIPTION and from
# nowhere else: Imports, Suggests, and the Config/Needs/* fields (the
# packages the site and the benchmarks need, which users do not).
#
#   Rscript .ci/packages.R            every such package, one per line
#   Rscript .ci/packages.R debian     their Debian names (r-cran-*), one per line
kivund_packages <- function(root = ".") {
  desc <- read.dcf(file.path(root, "DESCRIPTION"))
  fields <- c("Imports", "Suggests", grep("^Config/Needs/", colnames(desc), value = TRUE))
  fields <- intersect(fields, colnames(desc))
  entries <- unlist(strsplit(desc[1, fields], ","), use.names = FALSE)
  pkgs <- trimws(sub("[(].*", "", entries))
  base <- rownames(utils::installed.packages(.Library, priority = "base"))
  sort(unique(setdiff(pkgs[nzchar(pkgs)], c(base, "R"))))
}

# Debian names its R packages after the CRAN name in lower case.
debian_name <- function(pkg) paste0("r-cran-", tolower(pkg))

if (sys.nframe() == 0L) {
  root <- normalizePath(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                                    value = TRUE))), ".."))
  pkgs <- kivund_packages(root)
  if ("debian" %in% commandArgs(TRUE)) pkgs <- debian_name(pkgs)
  writeLines(pkgs)
}
