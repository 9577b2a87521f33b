# What the scripts that run a command inside a throwaway server
# (tools/with-postgres.sh, tools/with-mariadb.sh) share; sourced by them.
# Each defines start_server (one start from scratch, into a folder from
# fresh_server_folder, returning non-zero at its first failing step) and
# stop (stops the server, however far its start got, and deletes $dir).

# A fresh folder for one start, $dir, that the server's user (when run as
# root) owns, with a free port on 127.0.0.1, $port, and a password that
# exists only for this run, $password.
fresh_server_folder() {  # USER
  dir="$(mktemp -d)" || return 1
  chmod 755 "$dir" || return 1
  if [ "$(id -u)" = 0 ]; then chown "$1" "$dir" || return 1; fi
  password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')" || return 1
  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
}

# A server that fails to start shows its logs, which are deleted with its
# folder, and a fresh one is started once more: a fresh machine's first
# start has failed ("Installation of system tables failed!") where the next
# passed.
start_twice() {  # NAME LOG...: the script's name and the logs in $dir to show
  local name="$1" attempt log
  shift
  for attempt in 1 2; do
    if start_server; then return 0; fi
    echo "$name: the server did not start (attempt $attempt of 2)" >&2
    for log in "$@"; do
      if [ -s "$dir/$log" ]; then
        echo "$name: $log:" >&2
        cat "$dir/$log" >&2
      fi
    done
    stop
    if [ "$attempt" = 1 ]; then echo "$name: starting a fresh server once more" >&2; fi
  done
  return 1
}
