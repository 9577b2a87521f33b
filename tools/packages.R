# The R packages kivund works with, read from DESCRIPTION and from nowhere
# else: Imports, Suggests, and the Config/Needs/* fields (the packages the
# site and the benchmarks need, which users do not). .ci/setup installs
# them; tools/versions.R reports the versions a run loaded.
#
#   Rscript tools/packages.R                 every such package, one per line
#   Rscript tools/packages.R debian          the Debian names (r-cran-*) of those Debian builds
#   Rscript tools/packages.R debian-lacks    those Debian 12 does not build
#   Rscript tools/packages.R --without NEED  all but those of Config/Needs/NEED
#   Rscript tools/packages.R no-suggests     what CRAN's check without Suggests has
kivund_packages <- function(root = ".", without = character(), fields = NULL) {
  desc <- read.dcf(file.path(root, "DESCRIPTION"))
  if (is.null(fields)) {
    fields <- c("Imports", "Suggests", grep("^Config/Needs/", colnames(desc), value = TRUE))
    fields <- setdiff(fields, paste0("Config/Needs/", without))
  }
  fields <- intersect(fields, colnames(desc))
  entries <- unlist(strsplit(desc[1, fields], ","), use.names = FALSE)
  pkgs <- trimws(sub("[(].*", "", entries))
  base <- rownames(utils::installed.packages(.Library, priority = "base"))
  sort(unique(setdiff(pkgs[nzchar(pkgs)], c(base, "R"))))
}

# The packages above that Debian 12 does not build: on the machine's R they
# are not installed, and their tests skip there (the suite lists them). Any
# other that Debian cannot install is a failure of set-up.
debian_lacks <- c("duckdb", "fabletools", "feasts", "RMariaDB", "RPostgres", "tsibble")

# What CRAN's incoming check without Suggests (_R_CHECK_DEPENDS_ONLY_) has
# beyond Depends and Imports: the test runner and the vignette builder.
no_suggests <- c("testthat", "knitr", "rmarkdown")

# Debian names its R packages after the CRAN name in lower case.
debian_name <- function(pkg) paste0("r-cran-", tolower(pkg))

if (sys.nframe() == 0L) {
  root <- normalizePath(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                                    value = TRUE))), ".."))
  args <- commandArgs(TRUE)
  without <- args[which(args == "--without") + 1L]
  pkgs <- kivund_packages(root, without)
  if ("debian" %in% args) pkgs <- debian_name(setdiff(pkgs, debian_lacks))
  if ("debian-lacks" %in% args) pkgs <- intersect(pkgs, debian_lacks)
  if ("no-suggests" %in% args) pkgs <- union(kivund_packages(root, fields = "Imports"), no_suggests)
  writeLines(pkgs)
}
