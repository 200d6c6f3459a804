#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

pgdir=$(mktemp -d /tmp/tesoral-pg.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$pgdir"' EXIT
if conn=$(scripts/pg-cluster.sh start "$pgdir"); then
  export TESORAL_TEST_PG="$conn"
  # The fault tests stop and start this server in the middle of a session.
  export TESORAL_TEST_PG_DIR="$pgdir"
else
  echo "PostgreSQL test server could not be started" >&2
  [ "${CI:-}" = "true" ] && exit 1
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure
