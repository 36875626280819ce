#!/usr/bin/env bash
# Installs what is missing, builds everything (the app, the tests, the benchmarks, the demo), and
# runs every test, $BRIVANE_TEST_JOBS at a time (default: $BRIVANE_JOBS). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd "${BRIVANE_BUILD_DIR:-build}"
ctest --output-on-failure -j "${BRIVANE_TEST_JOBS:-${BRIVANE_JOBS:-$(nproc)}}" "$@"
