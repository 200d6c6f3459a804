#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster and runs every test:
# first the plain build, then the same suite built with AddressSanitizer, LeakSanitizer and
# UBSan (build-asan/), then each fuzz target for a short while (scripts/fuzz.sh).
# FUZZ_SECONDS sets the time per fuzz target (20; 0 leaves fuzzing out).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
asan_build=${ASAN_BUILD_DIR:-build-asan}
BUILD_DIR=$asan_build scripts/build.sh -DTESORAL_SANITIZE=ON

pgdir=$(mktemp -d /tmp/tesoral-pg.XXXXXX)
reports=$(mktemp -d /tmp/tesoral-sanitizer.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$pgdir"; rm -rf "$reports"' EXIT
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

# Every process of the sanitized suite, programs started by the tests included, writes its
# reports to a file of its own; any such file fails the run, even where the test that started
# the process expected it to fail.
echo "== the suite under AddressSanitizer, LeakSanitizer and UBSan"
(
  export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:halt_on_error=1"
  export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  ctest --test-dir "$asan_build" --output-on-failure
) || sanitized_failed=1
if compgen -G "$reports/*" >/dev/null; then
  for f in "$reports"/*; do
    echo "---- $f"
    cat "$f"
  done
  echo "The sanitizers reported faults (above)." >&2
  exit 1
fi
[ -z "${sanitized_failed:-}" ] || exit 1

if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  echo "== fuzzing, ${FUZZ_SECONDS:-20} s per target"
  scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
fi
