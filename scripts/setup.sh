#!/usr/bin/env bash
# Installs what LATCHWORK needs on Debian 12 (only what is missing) and builds it into build/.
#   scripts/setup.sh            everything: the program, the tests, the benchmarks, the tools
#   scripts/setup.sh --program  only what the program needs to build and run, and only it built
set -euo pipefail
cd "$(dirname "$0")/.."
only_program=false
[ "${1:-}" = "--program" ] && only_program=true

# What the program needs to build and to run (window, sound, stills).
program_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libx11-dev libpng-dev libdeflate-dev libxxhash-dev libcli11-dev
)
# What the tests, the benchmarks, the sanitizer build, --video and the content generators add.
test_packages=(
  clang-14 libclang-rt-14-dev clang-format
  libgtest-dev libbenchmark-dev
  ffmpeg xvfb xauth xdotool x11-apps openbox time
  python3 python3-numpy python3-pil fonts-dejavu-core xfonts-terminus
  chromium emscripten xxhash
)
packages=("${program_packages[@]}")
if ! $only_program; then
  packages+=("${test_packages[@]}")
  # The browser tests run on Node.js; one installed from elsewhere brings its own npm and is kept.
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
fi
scripts/install-missing.sh "${packages[@]}"

if $only_program; then
  # One line instead of the build's own output, which goes to a log shown only on failure. A
  # build directory set up before keeps its settings; a new one gets no tests or benchmarks.
  log=build/build-program.log
  mkdir -p build
  echo "building latchwork into build/ (its output in $log)" >&2
  if ! {
    { [ -f build/CMakeCache.txt ] ||
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLATCHWORK_TESTS=OFF \
        -DLATCHWORK_BENCH=OFF; } &&
      cmake --build build -j "$(nproc)" --target latchwork
  } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    exit 1
  fi
  exit 0
fi

# The browser tests' one package, puppeteer-core, pinned by its lock file; it fetches no browser.
if [ ! -d tests/browser/node_modules/puppeteer-core ] ||
  [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error) >&2
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLATCHWORK_TESTS=ON \
  -DLATCHWORK_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)"
