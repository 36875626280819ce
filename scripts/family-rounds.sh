#!/bin/sh
# Runs the family's random rounds at length: every settle of three devices checked against the
# relay's whole log applied in its order, and every row of each and of that order for a record it
# names that is gone.
#   scripts/family-rounds.sh [ROUNDS] [SEED,SEED,...]     (defaults: 200 rounds, five seeds)
# The build folder is BRIVANE_BUILD_DIR, or build.
set -eu
here=$(dirname "$0")
build=${BRIVANE_BUILD_DIR:-$here/../build}
BRIVANE_FAMILY_ROUNDS=${1:-200} BRIVANE_FAMILY_SEEDS=${2:-11,7,42,1234,2026} \
    exec "$build/tests/test_ledger_sync" --gtest_filter='FamilyRoundsTest.*'
