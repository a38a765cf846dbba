#!/usr/bin/env bash
# Builds the intro for a web browser with Debian's emscripten (installed when missing) into
# build-web/, or the folder given: index.html, latchwork.js and latchwork.wasm, which any web
# server can serve as they are. Nothing is fetched from the network while building.
#   scripts/build-web.sh [BUILD_DIR]
#   python3 -m http.server -d build-web 8000     # then open http://localhost:8000/
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web}

packages=(emscripten cmake ninja-build libxxhash-dev)
scripts/install-missing.sh "${packages[@]}"

# Debian's emscripten finds its JavaScript modules through Debian's Node.js paths, which a
# Node.js installed from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j "$(nproc)"
echo "built: $out/index.html $out/latchwork.js $out/latchwork.wasm" >&2
