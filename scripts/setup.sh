#!/usr/bin/env bash
# Installs what LATCHWORK needs on Debian 12 (only what is missing) and builds it into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
  libgtest-dev libbenchmark-dev
  libsdl2-dev libx11-dev libpng-dev libxxhash-dev libcli11-dev
  ffmpeg xvfb xauth xdotool time
  python3 python3-numpy python3-pil fonts-dejavu-core xfonts-terminus
  chromium
)
# The browser tests run on Node.js; one installed from elsewhere brings its own npm and is kept.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

# The browser tests' one package, puppeteer-core, pinned by its lock file; it fetches no browser.
if [ ! -d tests/browser/node_modules/puppeteer-core ] ||
  [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error) >&2
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
