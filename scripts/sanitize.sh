#!/usr/bin/env bash
# Builds the unit tests of the ledger and of the parsers (ctest labels "ledger" and "parsers")
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ (or
# $BRIVANE_SANITIZE_BUILD_DIR) and runs them. With clang, the same build also makes the fuzz
# targets of fuzz/*.cmake, and they run at once for $BRIVANE_FUZZ_SECONDS seconds (60), each from its
# corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BRIVANE_SANITIZE_BUILD_DIR:-build-sanitize}"
JOBS="${BRIVANE_JOBS:-$(nproc)}"
FUZZ_SECONDS="${BRIVANE_FUZZ_SECONDS:-60}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

options=(-DBRIVANE_SANITIZE=ON -DBRIVANE_BUILD_BENCH=OFF)
targets=(brivane_sanitized_tests)
if command -v clang++-14 >/dev/null; then
  export CC=clang-14 CXX=clang++-14
  options+=(-DBRIVANE_FUZZ=ON)
  targets+=(brivane_fuzzers)
else
  echo "clang-14 is not installed: the fuzz targets are left out"
fi
echo "Configuring $BUILD_DIR"
# -O1: the sanitizers' usual level, and a quicker build than the release flags.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" "${options[@]}" >/dev/null
echo "Building ${targets[*]} in $BUILD_DIR with $JOBS jobs"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

echo "Running the ledger and parser tests under the sanitizers"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -L '^(ledger|parsers)$'

[ -f "$BUILD_DIR/fuzzers.txt" ] || exit 0
# The targets run at once, so the whole run takes about $FUZZ_SECONDS seconds however many there are.
fuzz_one() {
  local fuzzer=$1 corpus=$2 dict=$3 name scratch status=0
  name=$(basename "$fuzzer")
  # New inputs go to a scratch folder; the corpus in the tree is only read.
  scratch=$(mktemp -d)
  local args=(-max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$BUILD_DIR/fuzz/$name-")
  [ -n "$dict" ] && args+=(-dict="$dict")
  "$fuzzer" "${args[@]}" "$scratch" ${corpus:+"$corpus"} >"$BUILD_DIR/fuzz/$name.log" 2>&1 || status=$?
  rm -rf "$scratch"
  return "$status"
}
names=()
pids=()
while IFS=$'\t' read -r fuzzer corpus dict; do
  [ -n "$fuzzer" ] || continue
  names+=("$(basename "$fuzzer")")
  fuzz_one "$fuzzer" "$corpus" "$dict" &
  pids+=($!)
done <"$BUILD_DIR/fuzzers.txt"
echo "Fuzzing ${names[*]} for $FUZZ_SECONDS s, all at once"
failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  echo "$name:"
  grep -aE '^(stat::|#[0-9]+ +DONE)' "$BUILD_DIR/fuzz/$name.log" || true
  if [ "$status" -ne 0 ]; then
    tail -60 "$BUILD_DIR/fuzz/$name.log"
    echo "$name failed; the input is kept as $BUILD_DIR/fuzz/$name-*"
    failed=1
  fi
done
exit "$failed"
