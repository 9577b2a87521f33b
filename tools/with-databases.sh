#!/usr/bin/env bash
# Runs a command inside the throwaway database servers the tests use: a
# PostgreSQL server (tools/with-postgres.sh) and, where tools/with-mariadb.sh
# is present, a MariaDB server inside it. Each server listens on 127.0.0.1
# only, is named to the command by its KIVUND_PG_* / KIVUND_MARIADB_*
# variables, and stops when the command ends.
#
#   bash tools/with-databases.sh Rscript tools/run-tests.R
set -euo pipefail
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -f "$tools/with-mariadb.sh" ]; then
  exec bash "$tools/with-postgres.sh" bash "$tools/with-mariadb.sh" "$@"
fi
exec bash "$tools/with-postgres.sh" "$@"
