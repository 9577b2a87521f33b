# Where CI keeps what it builds, once per machine: sourced by .ci/*, tools/*
# and reliability/run.
#
# Two Rs are tested. The machine's own R (Debian's, with Debian's r-cran-*
# packages) and the current R, built from source into $KIVUND_R_HOME with
# the current CRAN versions of every package kivund works with in
# $KIVUND_CRAN_LIB, and duckdb (the slow build, done beside the rest) in
# $KIVUND_DUCKDB_LIB.
KIVUND_CACHE="${KIVUND_CACHE:-/var/cache/kivund}"
KIVUND_R_VERSION=4.4.1
KIVUND_R_HOME="$KIVUND_CACHE/R-4.4/R"
KIVUND_CRAN_LIB="$KIVUND_CACHE/R-4.4/cran"
KIVUND_DUCKDB_LIB="$KIVUND_CACHE/R-4.4/duckdb"
export KIVUND_CACHE KIVUND_R_VERSION KIVUND_R_HOME KIVUND_CRAN_LIB KIVUND_DUCKDB_LIB
