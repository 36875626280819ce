#!/usr/bin/env bash
# Installs what is missing, builds only the group relay brivane-sync and starts it. Arguments go to
# brivane-sync (README.md of server/ lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
BRIVANE_BROWSER_TESTS=0 scripts/setup.sh
scripts/build.sh relay
exec "${BRIVANE_BUILD_DIR:-build}/brivane-sync" "$@"
