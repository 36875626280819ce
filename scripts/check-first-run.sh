#!/usr/bin/env bash
# Checks that the first scripts/run.sh on a fresh clone builds only what the app needs: it clones
# this repository's HEAD, configures as run.sh does and lists the commands of that build, without
# building anything. Fails when one of them makes or uses a test, benchmark or demo. Also checks that
# run-relay.sh's build makes the relay where the READMEs start it, build/brivane-sync.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks . "$work/clone"
commands=$(cd "$work/clone" && BRIVANE_BUILD_DIR="$work/build" scripts/build.sh app --plan | grep -v '^Configuring\|^--')
unwanted=$(grep -E -- '-o (tests|bench|e2e|fuzz)/|/(tests|bench|e2e|fuzz)/[^ ]*\.cpp|gtest|gmock|benchmark' <<<"$commands" || true)
if ! grep -qE -- '-o brivane( |$)' <<<"$commands"; then
  echo "The first run's build does not make the app:"
  echo "$commands"
  exit 1
fi
if [ -n "$unwanted" ]; then
  echo "The first run's build makes more than the app needs:"
  echo "$unwanted"
  exit 1
fi
relay=$(cd "$work/clone" && BRIVANE_BUILD_DIR="$work/build" scripts/build.sh relay --plan | grep -v '^Configuring\|^--')
if ! grep -qE -- '-o brivane-sync( |$)' <<<"$relay"; then
  echo "The relay's build does not make build/brivane-sync:"
  grep -E -- 'brivane-sync' <<<"$relay" || true
  exit 1
fi
echo "The first run's build runs $(wc -l <<<"$commands") commands, none for a test, benchmark or demo"
