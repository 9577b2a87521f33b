#!/usr/bin/env bash
# Compiles every native source as C++17 (what kivund asks for, and all that
# R 4.2 offers) and as C++20 (R 4.6's default), with -Wall -Wextra -pedantic
# as errors, against the headers of the R first on PATH: no warning passes.
#
#   bash tools/compile-warnings.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
include="$(R RHOME)/include"
[ -f "$include/R.h" ] || include="$(Rscript -e 'cat(R.home("include"))')"
status=0
for std in c++17 c++20; do
  for source in "$repo"/src/*.cpp; do
    g++ -std="$std" -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$include" -DNDEBUG "$source" ||
      { echo "compile-warnings: $(basename "$source") with -std=$std" >&2; status=1; }
  done
done
[ "$status" = 0 ] && echo "compile-warnings: every source clean as C++17 and C++20"
exit "$status"
