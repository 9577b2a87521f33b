# The R packages CI installs and reports, read from DESCRIPTION and from
# nowhere else: Imports, Suggests, and the Config/Needs/* fields (the
# packages the site and the benchmarks need, which users do not).
#
#   Rscript .ci/packages.R                  every such package, one per line
#   Rscript .ci/packages.R debian           their Debian names (r-cran-*)
#   Rscript .ci/packages.R --without NEED   all but those of Config/Needs/NEED
kivund_packages <- function(root = ".", without = character()) {
  desc <- read.dcf(file.path(root, "DESCRIPTION"))
  fields <- c("Imports", "Suggests", grep("^Config/Needs/", colnames(desc), value = TRUE))
  fields <- setdiff(intersect(fields, colnames(desc)), paste0("Config/Needs/", without))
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
  args <- commandArgs(TRUE)
  without <- args[which(args == "--without") + 1L]
  pkgs <- kivund_packages(root, without)
  if ("debian" %in% args) pkgs <- debian_name(pkgs)
  writeLines(pkgs)
}
