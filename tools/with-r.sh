#!/usr/bin/env bash
# Runs a command with one of the Rs that .ci/setup builds first on PATH, so
# that `R` and `Rscript` in the command are that R, and with its libraries
# (R_LIBS):
#
#   bash tools/with-r.sh current COMMAND...   R 4.6.0 and the current CRAN
#                                             versions of every package
#                                             kivund works with
#   bash tools/with-r.sh devel COMMAND...     R-devel and only what CRAN's
#                                             check without Suggests has
#
#   bash tools/with-r.sh current bash tools/with-databases.sh Rscript tools/run-tests.R
#   bash tools/with-r.sh devel Rscript tools/run-tests.R
#
# The machine's own R (4.2.2) needs no wrapper: it is the `Rscript` on PATH.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/libraries.sh"
usage="usage: bash tools/with-r.sh current|devel COMMAND..."
case "${1:-}" in
  current) home="$KIVUND_R_HOME"; libs="$KIVUND_CRAN_LIB:$KIVUND_DUCKDB_LIB" ;;
  devel) home="$KIVUND_DEVEL_HOME"; libs="$KIVUND_DEVEL_LIB" ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
shift
if [ $# -eq 0 ]; then echo "$usage" >&2; exit 2; fi
if [ ! -x "$home/bin/Rscript" ]; then
  echo "with-r: no R in $home: run bash .ci/setup first" >&2
  exit 1
fi
export PATH="$home/bin:$PATH"
export R_LIBS="$libs"
exec "$@"
