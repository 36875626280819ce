#!/usr/bin/env bash
# Runs each test program once as a whole, every test in one process, under a German locale (ctest
# runs each test in a process of its own): a test that leans on what an earlier one left behind - a
# setting, a cache, a format - or on the host's locale fails here. BRIVANE_JOBS programs at a time;
# a failing program's output is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BRIVANE_BUILD_DIR:-build}"
jobs="${BRIVANE_JOBS:-$(nproc)}"
mapfile -t programs < <(find "$build/tests" -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "No test programs in $build/tests: build them first (scripts/build.sh)"
  exit 1
fi
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_one() {
  local program=$1 log
  log="$2/$(basename "$program").log"
  if "$program" --gtest_brief=1 >"$log" 2>&1; then
    echo "ok     $(basename "$program")"
  else
    echo "FAILED $(basename "$program")"
    grep -E '^\[  FAILED  \]|Failure|error:' "$log" | head -60
    return 1
  fi
}
export -f run_one
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$logs"
