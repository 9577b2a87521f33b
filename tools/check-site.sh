#!/usr/bin/env bash
# Opens the built pkgdown site in headless Chromium and fails (exit status
# 1) when a page shows an R error, an image that does not load, a broken
# link, or asks another host than this machine for anything; when the
# search box does not offer and open as_epiweek() for "epi"; or when an
# article's "On this page" column does not list and scroll to its sections:
#
#   bash tools/check-site.sh SITE_DIR [SCREENSHOT_DIR]
#
# SITE_DIR is what tools/build-site.R built. The site is served on
# 127.0.0.1 on a free port for the length of the check, and Chromium runs
# with a fresh profile; both go away when the check ends, however it ends.
# Screenshots of every page checked are left in SCREENSHOT_DIR
# (site-screenshots by default) to be looked at. The pages and checks are in
# tools/check-site.js, which drives Chromium through its DevTools protocol
# (Node and Chromium from the system; nothing is downloaded).
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1/index.html" ]; then
  echo "usage: bash tools/check-site.sh SITE_DIR [SCREENSHOT_DIR] (SITE_DIR holds index.html)" >&2
  exit 2
fi
site=$(cd "$1" && pwd)
shots=${2:-site-screenshots}
mkdir -p "$shots"
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
server=
checker=
# The checker first (it closes Chromium as it ends), then the server.
cleanup() {
  for pid in $checker $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A port that is free now; the server binds it a moment later.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  if python3 -c "import socket, sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "check-site: the web server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done

mkdir "$work/profile"
# In the background, so that a signal reaches the traps at once instead of
# after the check.
CHECK_SITE_PROFILE="$work/profile" node "$here/check-site.js" "http://127.0.0.1:$port/" "$shots" &
checker=$!
status=0
wait "$checker" || status=$?
checker=
exit "$status"
