#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd "${BRIVANE_BUILD_DIR:-build}"
ctest --output-on-failure -j "${BRIVANE_JOBS:-$(nproc)}" "$@"
