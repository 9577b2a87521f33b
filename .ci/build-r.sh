#!/usr/bin/env bash
# Builds the current R (4.4.1, from the source tarball in ../shared/r-source)
# into $KIVUND_R_HOME, once per machine: a build whose `R --version` and PNG
# device are right is kept. The new R is given the repository option of the
# machine's own R, read from that R at set-up; no file of this project names
# a repository.
#
#   bash .ci/build-r.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo/.ci/libraries.sh"

tarball="$repo/../shared/r-source/R-$KIVUND_R_VERSION.tar.xz"
sha256="ecb1ae5c469217719867914d0736971b5507fa90a10440ddc66a4254b455a1fe"

usable() {
  [ -x "$KIVUND_R_HOME/bin/Rscript" ] &&
    "$KIVUND_R_HOME/bin/Rscript" -e "stopifnot(getRversion() == '$KIVUND_R_VERSION', capabilities('png'),
                                               !identical(unname(getOption('repos')), '@CRAN@'))" \
      >/dev/null 2>&1
}
if usable; then
  echo "build-r: R $KIVUND_R_VERSION ready in $KIVUND_R_HOME"
  exit 0
fi

start=$(date +%s)
echo "$sha256  $tarball" | sha256sum -c --quiet -
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tar -xJf "$tarball" -C "$work"
cd "$work/R-$KIVUND_R_VERSION"
# Debian's BLAS and LAPACK (the tarball lacks R's own LAPACK); cairo gives
# png() without X11; no recommended packages (they come from CRAN with the rest).
./configure --prefix="$KIVUND_R_HOME" --without-recommended-packages --with-x=no --disable-java \
  --with-blas --with-lapack --enable-R-shlib=no --with-cairo >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log"; exit 1; }
make -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; exit 1; }
rm -rf "$KIVUND_R_HOME"
make install >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log"; exit 1; }

# The machine's R knows its repository; the new one learns it from there.
repos="$(/usr/bin/Rscript -e 'cat(deparse(getOption("repos"), width.cutoff = 500L))')"
echo "options(repos = $repos)" >>"$KIVUND_R_HOME/lib/R/etc/Rprofile.site"

usable || { echo "build-r: the new R does not start, or lacks png()" >&2; exit 1; }
echo "build-r: R $KIVUND_R_VERSION built into $KIVUND_R_HOME after $(( $(date +%s) - start )) s"
