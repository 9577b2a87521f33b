#!/usr/bin/env bash
# Runs a command with the current R (4.6.0) that .ci/setup builds (first on PATH) and
# the current CRAN versions it installs for it (R_LIBS), so that `R` and
# `Rscript` in the command are that R:
#
#   bash tools/current-r.sh Rscript tools/run-tests.R
#   bash tools/current-r.sh bash tools/with-databases.sh Rscript tools/run-tests.R
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo/.ci/libraries.sh"
if [ ! -x "$KIVUND_R_HOME/bin/Rscript" ]; then
  echo "current-r: no R in $KIVUND_R_HOME: run bash .ci/setup first" >&2
  exit 1
fi
export PATH="$KIVUND_R_HOME/bin:$PATH"
export R_LIBS="$KIVUND_CRAN_LIB:$KIVUND_DUCKDB_LIB"
exec "$@"
