#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server: a fresh data directory
# under a temporary folder, listening on 127.0.0.1 only, on a free port, and
# stopped when the command ends, however it ends. The command sees the
# server through KIVUND_PG_HOST, KIVUND_PG_PORT, KIVUND_PG_USER and
# KIVUND_PG_DBNAME, with a password that exists only for this run.
#
#   bash tools/with-postgres.sh Rscript tools/run-tests.R
set -euo pipefail

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres: no PostgreSQL server installed (apt-get install postgresql)" >&2
  exit 1
fi

# The server refuses to run as root; as root, run it as the postgres user.
run_as=()
if [ "$(id -u)" = 0 ]; then run_as=(runuser -u postgres --); fi

dir="$(mktemp -d)"
chmod 755 "$dir"
[ "$(id -u)" = 0 ] && chown postgres "$dir"
password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"

stop() {
  "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

printf '%s\n' "$password" > "$dir/pwfile"
[ "$(id -u)" = 0 ] && chown postgres "$dir/pwfile"
"${run_as[@]}" "$bin/initdb" -D "$dir/data" -U kivund --pwfile="$dir/pwfile" -A scram-sha-256 \
  -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
rm -f "$dir/pwfile"
"${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null \
  || { cat "$dir/server.log"; exit 1; }

export KIVUND_PG_HOST=127.0.0.1 KIVUND_PG_PORT="$port" KIVUND_PG_USER=kivund \
  KIVUND_PG_DBNAME=postgres KIVUND_PG_PASSWORD="$password"
"$@"
