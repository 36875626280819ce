#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app. Extra arguments go to brivane.
set -euo pipefail
cd "$(dirname "$0")/.."
BRIVANE_BROWSER_TESTS=0 scripts/setup.sh
scripts/build.sh
exec "${BRIVANE_BUILD_DIR:-build}/brivane" "$@"
