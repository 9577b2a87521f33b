# Where CI keeps the libraries it builds from CRAN source, once per machine
# and R version: sourced by .ci/setup, .ci/run and tools/*.
r_version="$(Rscript -e 'cat(paste(R.version$major, sub("\\..*", "", R.version$minor), sep = "."))')"
KIVUND_LIB_ROOT="${KIVUND_LIB_ROOT:-/var/cache/kivund/R-$r_version}"
# duckdb and the DBI it needs: the slow build, shared by both suites.
KIVUND_DUCKDB_LIB="$KIVUND_LIB_ROOT/duckdb"
# The current CRAN versions of everything kivund works with, and of all
# their dependencies, so that none of Debian's older ones is picked up.
KIVUND_CRAN_LIB="$KIVUND_LIB_ROOT/cran"
export KIVUND_LIB_ROOT KIVUND_DUCKDB_LIB KIVUND_CRAN_LIB
