#!/usr/bin/env bash
# Checks the C++ files git tracks against the committed .clang-format. Lists the files that
# clang-format would change and fails when there are any; with --report it only lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT="${BRIVANE_CLANG_FORMAT:-clang-format-14}"
command -v "$CLANG_FORMAT" >/dev/null || CLANG_FORMAT=clang-format
report_only=0
[ "${1:-}" = --report ] && report_only=1

# One clang-format per batch of files; each batch names the files it would change (in whole
# lines, so that the batches running side by side do not mix their output).
# shellcheck disable=SC2016
mapfile -t unformatted < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' |
  xargs -0 -r -n 40 -P "${BRIVANE_JOBS:-$(nproc)}" sh -c \
    '"$0" --dry-run "$@" 2>&1 | sed -n "s/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p" | sort -u' \
    "$CLANG_FORMAT" | sort -u)

if [ ${#unformatted[@]} -eq 0 ]; then
  echo "Formatting: every file follows .clang-format ($("$CLANG_FORMAT" --version))"
  exit 0
fi
echo "Formatting: ${#unformatted[@]} files differ from .clang-format ($("$CLANG_FORMAT" --version)):"
printf '  %s\n' "${unformatted[@]}"
echo "Format them with: $CLANG_FORMAT -i FILE..."
[ "$report_only" = 1 ] && exit 0
exit 1
