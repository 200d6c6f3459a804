#!/usr/bin/env bash
# Sorting, filtering and memory of the client list, the client-list figures on PostgreSQL at full
# size, and fifty workstations at once on PostgreSQL and on one SQLite file.
#   bench/run_scale.sh [N] [LOAD_SECONDS] [LOAD_CLIENTS]
# N clients (default 1,000,000) as bench/run.sh makes them; the PostgreSQL figures run on a
# throwaway cluster that is removed at the end. The load test runs LOAD_SECONDS (default 60) on a
# database of LOAD_CLIENTS clients (default 20,000).
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}
seconds=${2:-60}
loadClients=${3:-20000}
bin=build-release/bench
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target tesoral_datagen clientlist_bench sortfilter_bench office_load >/dev/null
mkdir -p bench/data
db=bench/data/clients_$n.db
[ -f "$db" ] || "$bin/tesoral_datagen" "$n" "$db" 2
uptime
"$bin/sortfilter_bench" "$db" </dev/null

cluster=$(mktemp -d /tmp/tesoral-bench-pg.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$cluster"' EXIT
base=$(scripts/pg-cluster.sh start "$cluster")
port=$(sed 's/.*Port=\([0-9]*\).*/\1/' <<<"$base")
for name in bench_clients bench_office; do
  psql -h 127.0.0.1 -p "$port" -U postgres -qc "create database $name"
done
pg=${base/Initial Catalog=postgres/Initial Catalog=bench_clients}
# The generator on PostgreSQL (COPY) beside the same rows into a new SQLite file.
lite=$(mktemp -u /tmp/tesoral-bench-XXXXXX.db)
"$bin/tesoral_datagen" "$n" "$lite" 2 </dev/null | tail -n 1
"$bin/tesoral_datagen" "$n" "$pg" 2 </dev/null | tail -n 1
rm -f "$lite"
"$bin/clientlist_bench" "$pg" </dev/null
"$bin/sortfilter_bench" "$pg" </dev/null

# Fifty workstations.
loadPg=${base/Initial Catalog=postgres/Initial Catalog=bench_office}
"$bin/tesoral_datagen" "$loadClients" "$loadPg" </dev/null | tail -n 1
"$bin/office_load" "$loadPg" 50 "$seconds" </dev/null || true
loadLite=$(mktemp -u /tmp/tesoral-office-XXXXXX.db)
"$bin/tesoral_datagen" "$loadClients" "$loadLite" </dev/null | tail -n 1
"$bin/office_load" "$loadLite" 50 "$seconds" </dev/null || true
rm -f "$loadLite"
