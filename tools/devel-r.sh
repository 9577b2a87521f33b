#!/usr/bin/env bash
# Runs a command with R-devel as .ci/setup builds it (first on PATH) and only
# the packages CRAN's check without Suggests has (R_LIBS):
#
#   bash tools/devel-r.sh Rscript tools/run-tests.R
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo/.ci/libraries.sh"
if [ ! -x "$KIVUND_DEVEL_HOME/bin/Rscript" ]; then
  echo "devel-r: no R in $KIVUND_DEVEL_HOME: run bash .ci/setup first" >&2
  exit 1
fi
export PATH="$KIVUND_DEVEL_HOME/bin:$PATH"
export R_LIBS="$KIVUND_DEVEL_LIB"
exec "$@"
