#!/usr/bin/env bash
# A long random walk through the real app: scripts/walk.sh SECONDS [DEVICE...]
# walks each device kind (phone, large-phone and tablet unless named; "family" is two devices and
# the relay) for SECONDS seconds, two at a time, each from a new seed (BRIVANE_WALK_SEED sets one
# for all). Builds what the walk needs first. A failure prints its seed and the fewest steps that still end in it; the figures of each
# walk go to $BRIVANE_BUILD_DIR/walks/DEVICE-SEED.json. Each walk ends with its ledgers backed up and
# restored (ledger_round_trip), which must give back every row.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/walk.sh SECONDS [phone|large-phone|tablet|family ...]" >&2
  exit 2
fi
seconds=$1
shift
devices=("$@")
[ ${#devices[@]} -eq 0 ] && devices=(phone large-phone tablet)
BUILD_DIR="${BRIVANE_BUILD_DIR:-build}"
scripts/build.sh app brivane-sync ledger_round_trip >/dev/null
mkdir -p "$BUILD_DIR/walks"
program="$(pwd)/$BUILD_DIR/brivane"
relay="$(pwd)/$BUILD_DIR/brivane-sync"

walk_one() {
  local device=$1 seed=${BRIVANE_WALK_SEED:-$(( (RANDOM << 15) | RANDOM ))} status=0
  local script=e2e/walk.test.mjs
  [ "$device" = family ] && script=e2e/walk-family.test.mjs
  BRIVANE_PROGRAM="$program" BRIVANE_SYNC_PROGRAM="$relay" BRIVANE_WALK_DEVICE="$device" BRIVANE_WALK_SECONDS="$seconds" \
    BRIVANE_WALK_SEED="$seed" BRIVANE_WALK_FIGURES="$BUILD_DIR/walks/$device-$seed.json" \
    node "$script" >"$BUILD_DIR/walks/$device-$seed.log" 2>&1 || status=$?
  echo "== $device, seed $seed: $([ $status -eq 0 ] && echo passed || echo FAILED) (log: $BUILD_DIR/walks/$device-$seed.log)"
  [ $status -eq 0 ] || tail -n 40 "$BUILD_DIR/walks/$device-$seed.log"
  return $status
}

status=0
running=()
for device in "${devices[@]}"; do
  walk_one "$device" &
  running+=($!)
  if [ ${#running[@]} -ge 2 ]; then
    wait "${running[0]}" || status=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || status=1; done
exit $status
