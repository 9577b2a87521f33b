# Where the Rs that .ci/setup builds live, once per machine, with their
# libraries: sourced by tools/with-r.sh, which runs a command with one of
# them, and by .ci/setup, which builds them there.
#
# tools/ holds what a contributor runs; .ci/ what CI alone runs (setting up
# a machine, R CMD check, the whole run in phases). CI calls tools/, never
# the other way round: what both need lives here, so that every tool works
# in a checkout without CI's scripts, and CI runs exactly what a contributor
# runs.
#
# Three Rs are tested:
# - the machine's own R 4.2.2 (Debian's), with Debian's r-cran-* packages:
#   the oldest R kivund supports;
# - the current release, built from source into $KIVUND_R_HOME, with the
#   current CRAN versions of every package kivund works with in
#   $KIVUND_CRAN_LIB, and duckdb (the slow build, done beside the rest) in
#   $KIVUND_DUCKDB_LIB;
# - R-devel, the R of CRAN's incoming checks, built into $KIVUND_DEVEL_HOME
#   with only what CRAN's check without Suggests has (testthat, knitr,
#   rmarkdown and what they need) in $KIVUND_DEVEL_LIB.
KIVUND_CACHE="${KIVUND_CACHE:-/var/cache/kivund}"
KIVUND_R_VERSION=4.6.0
KIVUND_R_HOME="$KIVUND_CACHE/R-$KIVUND_R_VERSION/R"
KIVUND_CRAN_LIB="$KIVUND_CACHE/R-$KIVUND_R_VERSION/cran"
KIVUND_DUCKDB_LIB="$KIVUND_CACHE/R-$KIVUND_R_VERSION/duckdb"
KIVUND_DEVEL_HOME="$KIVUND_CACHE/R-devel/R"
KIVUND_DEVEL_LIB="$KIVUND_CACHE/R-devel/lib"
export KIVUND_CACHE KIVUND_R_VERSION KIVUND_R_HOME KIVUND_CRAN_LIB KIVUND_DUCKDB_LIB \
  KIVUND_DEVEL_HOME KIVUND_DEVEL_LIB
