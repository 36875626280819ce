#!/usr/bin/env bash
# Installs the Debian and npm packages the build and the tests need, when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBS=(
  build-essential cmake ninja-build pkg-config git
  libsqlcipher-dev sqlcipher zlib1g-dev libdeflate-dev libminizip-dev libssl-dev openssl libcurl4-openssl-dev
  libboost1.81-dev nlohmann-json3-dev libplist-dev libicu-dev libturbojpeg0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils
  libharfbuzz-dev libfreetype-dev
  lld  # the linker the build prefers (CMakeLists.txt); gold from binutils otherwise
)
# The fonts the page draws with and the app measures text with: one chain, the same files on both
# sides (Resources/Fonts.cmake copies them into the build). Pinned, so that every machine draws
# and measures alike.
FONT_DEBS=(
  fonts-liberation2=2.1.5-1
  fonts-noto-core=20201225-1
  fonts-noto-cjk=1:20220127+repack1-1
  fonts-noto-color-emoji=2.042-0+deb12u1
)
# CI also checks the formatting, builds the fuzz targets with clang (scripts/sanitize.sh), checks
# the layers (scripts/check-layers.py) and runs half of the test shards under a German locale.
if [ "${BRIVANE_CI_TOOLS:-0}" = 1 ]; then
  DEBS+=(clang-14 clang-format-14 libclang-rt-14-dev python3 locales)
fi
if [ "${BRIVANE_BROWSER_TESTS:-1}" = 1 ]; then
  DEBS+=(chromium)
  # Node.js may come from elsewhere than Debian with npm bundled; only ask Debian when it is absent.
  command -v npm >/dev/null 2>&1 || DEBS+=(nodejs npm)
fi

# What is installed, asked of dpkg once: "name version" per installed package.
installed=$(dpkg-query -W -f='${db:Status-Abbrev}${binary:Package} ${Version}\n' "${DEBS[@]}" "${FONT_DEBS[@]%%=*}" 2>/dev/null |
  sed -n 's/^ii *\([^: ]*\)\(:[^ ]*\)\{0,1\} /\1 /p' || true)
missing=()
for p in "${DEBS[@]}"; do
  [[ $'\n'$installed == *$'\n'"$p "* ]] || missing+=("$p")
done
for p in "${FONT_DEBS[@]}"; do
  [[ $'\n'$installed$'\n' == *$'\n'"${p%%=*} ${p#*=}"$'\n'* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${BRIVANE_CI_TOOLS:-0}" = 1 ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Generating the locale de_DE.UTF-8"
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

if [ "${BRIVANE_BROWSER_TESTS:-1}" = 1 ] && [ -f e2e/package.json ] && [ ! -d e2e/node_modules/playwright-core ]; then
  (cd e2e && npm install --no-audit --no-fund --silent)
fi

# --- The app's own npm packages: the icon set and the chart library (Resources/web/package.json). ---
# Every build needs them, whether or not the browser tests run; the build copies them into its Resources.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: nodejs npm"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi
web_lock=Resources/web/package-lock.json
web_installed=Resources/web/node_modules/.package-lock.json
if [ ! -f "$web_installed" ] || [ "$web_lock" -nt "$web_installed" ]; then
  (cd Resources/web && npm ci --no-audit --no-fund --silent)
fi
