#!/usr/bin/env bash
# Runs a command with a throwaway MariaDB server: a fresh data directory
# under a temporary folder, listening on 127.0.0.1 only, on a free port, and
# stopped when the command ends, however it ends. The command sees the
# server through KIVUND_MARIADB_HOST, KIVUND_MARIADB_PORT,
# KIVUND_MARIADB_USER, KIVUND_MARIADB_PASSWORD and KIVUND_MARIADB_DBNAME,
# with a password that exists only for this run.
#
#   bash tools/with-mariadb.sh Rscript tools/run-tests.R
#
# It nests with tools/with-postgres.sh:
#
#   bash tools/with-postgres.sh bash tools/with-mariadb.sh Rscript tools/run-tests.R
#
# A server that fails to start shows the installer's and its own log, and
# a fresh one is started once more before the run fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/throwaway-server.sh"

server="$(command -v mariadbd || command -v mysqld || ls /usr/sbin/mariadbd /usr/sbin/mysqld 2>/dev/null | head -n 1 || true)"
install_db="$(command -v mariadb-install-db || command -v mysql_install_db || true)"
client="$(command -v mariadb || command -v mysql || true)"
if [ -z "$server" ] || [ -z "$install_db" ] || [ -z "$client" ]; then
  echo "with-mariadb: no MariaDB server installed (apt-get install mariadb-server)" >&2
  exit 1
fi

# The server won't run as root unless told to; as root, it runs as the
# mysql user, which owns the data directory.
# The installer gives the Unix user the server runs as an administrator
# account reached through the socket.
user_args=()
admin="$(id -un)"
if [ "$(id -u)" = 0 ]; then user_args=(--user=mysql); admin=root; fi

dir=""
pid=""
port=""
password=""

stop() {  # stops the server, however far its start got, and deletes its directory
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  pid=""
  if [ -n "$dir" ]; then rm -rf "$dir"; fi
  dir=""
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One start from scratch. It returns non-zero at the first step that fails
# (errexit does not reach into a function called as a condition), leaving
# the logs in $dir.
start_server() {
  fresh_server_folder mysql || return 1

  # One options file for the installer and the server: nothing read from
  # /etc/mysql, no binary log, no networking beyond 127.0.0.1. The server
  # the installer runs writes its errors to server.log too.
  cat >"$dir/my.cnf" <<EOF || return 1
[mysqld]
datadir=$dir/data
socket=$dir/mysqld.sock
pid-file=$dir/mysqld.pid
port=$port
bind-address=127.0.0.1
skip-name-resolve
skip-log-bin
log-error=$dir/server.log
innodb_buffer_pool_size=256M
innodb_flush_log_at_trx_commit=0
innodb_doublewrite=0
EOF

  "$install_db" --defaults-file="$dir/my.cnf" "${user_args[@]}" --auth-root-authentication-method=socket \
    --skip-test-db >"$dir/install.log" 2>&1 || return 1

  "$server" --defaults-file="$dir/my.cnf" "${user_args[@]}" >/dev/null 2>&1 &
  pid=$!

  # Ready when the socket answers; failed when the server stops, or after
  # a minute.
  local ready=false
  for _ in $(seq 1 300); do
    if "$client" --protocol=socket --socket="$dir/mysqld.sock" -u"$admin" -e 'SELECT 1' >/dev/null 2>&1; then
      ready=true
      break
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  [ "$ready" = true ] || return 1

  # The root account stays reachable only through the socket, as the Unix
  # root user; the command gets its own account, with a password, over TCP,
  # an administrator's that may make other accounts and grant them rights.
  "$client" --protocol=socket --socket="$dir/mysqld.sock" -u"$admin" <<EOF
CREATE DATABASE kivund;
CREATE USER 'kivund'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'kivund'@'127.0.0.1' WITH GRANT OPTION;
EOF
}

start_twice with-mariadb install.log server.log || exit 1

export KIVUND_MARIADB_HOST=127.0.0.1 KIVUND_MARIADB_PORT="$port" KIVUND_MARIADB_USER=kivund \
  KIVUND_MARIADB_DBNAME=kivund KIVUND_MARIADB_PASSWORD="$password"
status=0
"$@" || status=$?
exit "$status"
