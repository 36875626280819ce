#!/usr/bin/env bash
# Configures and builds into build/ (or $BRIVANE_BUILD_DIR) with $BRIVANE_JOBS jobs.
#   scripts/build.sh        everything: the app, the tests, the benchmarks and the demo
#   scripts/build.sh app    only what the app needs
#   scripts/build.sh relay  only the group relay brivane-sync
#   scripts/build.sh app --plan   configures, then prints every command such a build runs on a
#                                 new build folder, and builds nothing (relay --plan alike)
# Further arguments go to the build tool.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BRIVANE_BUILD_DIR:-build}"
targets=(--target all)
if [ "${1:-}" = app ]; then
  targets=(--target brivane)
  shift
elif [ "${1:-}" = relay ]; then
  targets=(--target brivane-sync)
  shift
fi
plan=0
if [ "${1:-}" = --plan ]; then
  plan=1
  shift
fi
tool_args=()
[ $# -gt 0 ] && tool_args=(-- "$@")

# A build folder configured for this build type is not configured again: its build tool runs CMake
# by itself when a CMakeLists.txt changed or a source folder gained or lost a file.
build_type="${BRIVANE_BUILD_TYPE:-RelWithDebInfo}"
configured_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
if [ "$plan" = 1 ] || [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$configured_type" != "$build_type" ]; then
  if [ -f "$BUILD_DIR/build.ninja" ]; then
    echo "Configuring $BUILD_DIR"
  else
    echo "Configuring $BUILD_DIR (the first time takes a minute)"
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" | grep -v '^-- Found\|^-- Checking\|^-- Looking\|^-- Performing\|^-- Detecting\|^-- Check for' || true
fi
if [ "$plan" = 1 ]; then
  exec ninja -C "$BUILD_DIR" -t commands "${targets[@]:1}"
fi
echo "Building ${targets[*]:1} in $BUILD_DIR with ${BRIVANE_JOBS:-$(nproc)} jobs"
cmake --build "$BUILD_DIR" -j "${BRIVANE_JOBS:-$(nproc)}" "${targets[@]}" "${tool_args[@]}"
