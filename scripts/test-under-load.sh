#!/usr/bin/env bash
# Runs the tests on a busy machine: beside as many busy processes as BRIVANE_LOAD_PER_CPU (3) times
# the processors this script may use (nproc, which follows taskset), the suite runs RUNS times (3
# unless given), each in a new random order of the ctest entries and, inside each test program, a
# new shuffled order of its tests. Prints each run's time and what failed in it: the ctest entry,
# the tests that failed with the seed of their order (pass it back with GTEST_RANDOM_SEED and the
# shard's GTEST_SHARD_INDEX/GTEST_TOTAL_SHARDS, or --gtest_filter the test), and where the log is.
#   scripts/test-under-load.sh [RUNS] [ctest arguments...]
#   taskset -c 6,7 scripts/test-under-load.sh 1 -R 'test_screens_sync|e2e_family'
# Builds what is missing first (scripts/build.sh). Each run's whole output goes to
# $BRIVANE_BUILD_DIR/load-runs/run-N.log. BRIVANE_TEST_JOBS sets the tests run at once (nproc by
# default). Answers 0 when every run passed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then runs=$1; shift; fi
cpus=$(nproc)
busy_count=$((cpus * ${BRIVANE_LOAD_PER_CPU:-3}))
jobs=${BRIVANE_TEST_JOBS:-$cpus}
BUILD_DIR="${BRIVANE_BUILD_DIR:-build}"

scripts/build.sh >/dev/null
logs="$(pwd)/$BUILD_DIR/load-runs"
mkdir -p "$logs"

busy=()
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$busy_count"); do
  (while :; do :; done) &
  busy+=($!)
done
echo "$busy_count busy processes on $cpus processors, $jobs tests at a time, $runs runs"

# The failed ctest entries of a run's log, and in each the tests that failed with the seed of the
# order they ran in.
failures() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      failed = ($0 !~ /Passed/ && $0 !~ /Skipped/ && $0 !~ /Not Run.*Disabled/); seed = ""
      if (failed) print "  " name ": " substr($0, index($0, "***") + 3)
      next
    }
    failed && match($0, /orders with a seed of [0-9]+/) { seed = substr($0, RSTART + 22, RLENGTH - 22) }
    failed && /^\[  FAILED  \] [^ ]+ \(/ { print "    " $4 (seed != "" ? " (seed " seed ")" : "") }
  ' "$1"
}

status=0
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  start=$SECONDS
  result=passed
  (cd "$BUILD_DIR" && ctest --output-on-failure --schedule-random -j "$jobs" "$@") >"$log" 2>&1 || result=FAILED
  echo "run $run: $result in $((SECONDS - start)) s ($(grep -m1 'tests passed' "$log" || echo 'no summary'); log: $log)"
  if [ "$result" = FAILED ]; then
    status=1
    failures "$log"
  fi
done
exit $status
