#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server: a fresh data directory
# under a temporary folder, listening on 127.0.0.1 only, on a free port, and
# stopped when the command ends, however it ends. The command sees the
# server through KIVUND_PG_HOST, KIVUND_PG_PORT, KIVUND_PG_USER and
# KIVUND_PG_DBNAME, with a password that exists only for this run.
#
#   bash tools/with-postgres.sh Rscript tools/run-tests.R
#
# The server is the newest PostgreSQL installed, or the one whose programs
# are in KIVUND_PG_BIN. One that fails to start shows initdb's and its own
# log, and a fresh one is started once more before the run fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/throwaway-server.sh"

bin="${KIVUND_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}"
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres: no PostgreSQL server installed (apt-get install postgresql)" >&2
  exit 1
fi

# The server refuses to run as root; as root, run it as the postgres user.
run_as=()
if [ "$(id -u)" = 0 ]; then run_as=(runuser -u postgres --); fi

dir=""
port=""
password=""

stop() {  # stops the server, however far its start got, and deletes its directory
  if [ -n "$dir" ]; then
    if [ -f "$dir/data/postmaster.pid" ]; then
      "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
  fi
  dir=""
}
trap stop EXIT

# One start from scratch. It returns non-zero at the first step that fails
# (errexit does not reach into a function called as a condition), leaving
# the logs in $dir.
start_server() {
  fresh_server_folder postgres || return 1

  printf '%s\n' "$password" >"$dir/pwfile" || return 1
  if [ "$(id -u)" = 0 ]; then chown postgres "$dir/pwfile" || return 1; fi
  # Nothing of a throwaway server is worth syncing to disk.
  "${run_as[@]}" "$bin/initdb" -D "$dir/data" -U kivund --pwfile="$dir/pwfile" -A scram-sha-256 \
    -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 || return 1
  rm -f "$dir/pwfile"
  "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null
}

start_twice with-postgres initdb.log server.log || exit 1

export KIVUND_PG_HOST=127.0.0.1 KIVUND_PG_PORT="$port" KIVUND_PG_USER=kivund \
  KIVUND_PG_DBNAME=postgres KIVUND_PG_PASSWORD="$password"
"$@"
