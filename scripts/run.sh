#!/usr/bin/env bash
# Installs what is missing, builds what the app needs (no tests or benchmarks), and starts it.
# Extra arguments go to brivane. The app's restart prompt runs it again in its own process, at the
# same address; only when that fails does it end with status 3, and it is then started again here.
set -euo pipefail
cd "$(dirname "$0")/.."
BRIVANE_BROWSER_TESTS=0 scripts/setup.sh
scripts/build.sh app
while true; do
  status=0
  "${BRIVANE_BUILD_DIR:-build}/brivane" "$@" || status=$?
  [ "$status" -eq 3 ] || exit "$status"
  echo "Starting Brivane again"
done
