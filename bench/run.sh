#!/usr/bin/env bash
# Builds, generates a database of N clients (default 1,000,000) once, and prints the figures.
#   bench/run.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}
BUILD_TYPE=Release BUILD_DIR=build-release scripts/build.sh >/dev/null
mkdir -p bench/data
db=bench/data/clients_$n.db
[ -f "$db" ] || build-release/bench/tesoral_datagen "$n" "$db"
build-release/bench/recordset_bench "$db"
