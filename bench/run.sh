#!/usr/bin/env bash
# Builds, generates a database of N clients (default 1,000,000) once, and prints the figures.
#   bench/run.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}
BUILD_TYPE=Release BUILD_DIR=build-release scripts/build.sh >/dev/null
mkdir -p bench/data
db=bench/data/clients_$n.db
[ -f "$db" ] || build-release/bench/tesoral_datagen "$n" "$db" 2
build-release/bench/recordset_bench "$db"
# The client list read whole beside a minimal C reader, read in the background, and the start-up:
# to the login dialog, and from the login to the first screen of clients.
build-release/bench/listread_bench "$db"
build-release/bench/startup_bench "$db"
# The client list report over 10,000 and 100,000 of the generated clients, beside LibreOffice.
if ! command -v soffice >/dev/null; then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libreoffice-calc-nogui >/dev/null
fi
build-release/bench/report_bench "$db" 10000
build-release/bench/report_bench "$db" 100000
# The summary statements, the repair query and a month of calls beside the sqlite3 shell.
build-release/bench/summary_bench "$db" 2004
# The business reminders: 1,000,000 clients with 2,000,000 repairs (1% of them left open) and
# 1,000,000 visits, a database of its own.
rdb=bench/data/reminders_$n.db
[ -f "$rdb" ] || build-release/bench/tesoral_datagen "$n" "$rdb" 2 1 0.01
build-release/bench/reminders_bench "$rdb"
# Copying the whole database from SQLite to PostgreSQL and back, beside pg_dump | psql, on a
# throwaway cluster (or the one TESORAL_TEST_PG names).
if [ -n "${TESORAL_TEST_PG:-}" ]; then
  build-release/bench/copydb_bench "$db" "$TESORAL_TEST_PG"
else
  scripts/pg-cluster.sh start /tmp/tesoral-bench-pg >/tmp/tesoral-bench-pg.cs
  build-release/bench/copydb_bench "$db" "$(cat /tmp/tesoral-bench-pg.cs)" || true
  scripts/pg-cluster.sh stop /tmp/tesoral-bench-pg
fi
