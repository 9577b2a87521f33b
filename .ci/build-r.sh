#!/usr/bin/env bash
# Builds an R from the source tarballs in ../shared/r-source, once per
# machine: a build whose version and PNG device are right is kept. The new R
# is given the repository option of the machine's own R, read from that R at
# set-up; no file of this project names a repository.
#
#   bash .ci/build-r.sh 4.6.0 PREFIX
#   bash .ci/build-r.sh devel PREFIX
set -euo pipefail
version="$1"
prefix="$2"
tarball="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/r-source/R-$version.tar.xz"
case "$version" in
  4.6.0) sha256=d09a3f7c3c7dd2c271b0c8a2e9412b8c46be1a4135eb455187cdd8d793840224 ;;
  devel) sha256=411f595c582e94e38febd0587ad6131dbbb6ffc4704f5ffa942b639d93a93d95 ;;
  *) echo "build-r: no checksum known for R $version" >&2; exit 1 ;;
esac
# The snapshot of R-devel calls itself 4.7.0.
want_version="$version"
[ "$version" = devel ] && want_version=4.7.0

usable() {
  [ -x "$prefix/bin/Rscript" ] &&
    "$prefix/bin/Rscript" -e "stopifnot(getRversion() == '$want_version', capabilities('png'),
                                        !identical(unname(getOption('repos')), '@CRAN@'))" \
      >/dev/null 2>&1
}
if usable; then
  echo "build-r: R $version ready in $prefix"
  exit 0
fi

start=$(date +%s)
echo "$sha256  $tarball" | sha256sum -c --quiet -
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tar -xJf "$tarball" -C "$work"
cd "$work/R-$version"
# Debian's BLAS and LAPACK (the tarball lacks R's own LAPACK); cairo gives
# png() without X11; no recommended packages (they come from CRAN with the rest).
./configure --prefix="$prefix" --without-recommended-packages --with-x=no --disable-java \
  --with-blas --with-lapack --enable-R-shlib=no --with-cairo >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log"; exit 1; }
make -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; exit 1; }
rm -rf "$prefix"
make install >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log"; exit 1; }

# The machine's R knows its repository; the new one learns it from there.
repos="$(/usr/bin/Rscript -e 'cat(deparse(getOption("repos"), width.cutoff = 500L))')"
echo "options(repos = $repos)" >>"$prefix/lib/R/etc/Rprofile.site"

usable || { echo "build-r: the new R $version does not start, or lacks png()" >&2; exit 1; }
echo "build-r: R $version built into $prefix after $(( $(date +%s) - start )) s"
