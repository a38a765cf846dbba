#!/usr/bin/env bash
# Builds the intro for a web browser with Debian's emscripten (installed when missing) and puts
# what a web server serves, and nothing else, into build-web/ (or the folder given): index.html,
# latchwork.js, latchwork.wasm (with WebAssembly SIMD) and latchwork-nosimd.wasm (for browsers
# without it). The build trees live beside it, in build-web-tree/ (or the second folder given).
# Nothing is fetched from the network while building.
#   scripts/build-web.sh [SERVED_DIR [TREE_DIR]]
#   python3 -m http.server -d build-web 8000     # then open http://localhost:8000/
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web}
out=${out%/}
tree=${2:-$out-tree}
served=(index.html latchwork.js latchwork.wasm latchwork-nosimd.wasm README.md)

say() { echo "build-web.sh: $*" >&2; }

# The served folder is made afresh each time, so it may hold only what an earlier build put there
# (or be an earlier build's whole tree, as this script once left it).
if [ -d "$out" ] && [ ! -f "$out/CMakeCache.txt" ]; then
  for f in "$out"/* "$out"/.[!.]*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    if [[ ! " ${served[*]} " == *" $name "* ]]; then
      say "$out holds $name, which is not the page's: give an empty or new folder"
      exit 1
    fi
  done
fi

packages=(emscripten cmake ninja-build libxxhash-dev)
scripts/install-missing.sh "${packages[@]}"

# Debian's emscripten finds its JavaScript modules through Debian's Node.js paths, which a
# Node.js installed from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
for variant in simd nosimd; do
  simd=ON
  [ "$variant" = nosimd ] && simd=OFF
  emcmake cmake -S . -B "$tree/$variant" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLATCHWORK_WASM_SIMD=$simd >/dev/null
  cmake --build "$tree/$variant" -j "$jobs"
done

# One script loads either file: the two builds differ only inside their WebAssembly.
if ! cmp -s "$tree/simd/latchwork.js" "$tree/nosimd/latchwork.js"; then
  say "the builds with and without SIMD made different latchwork.js files"
  exit 1
fi

staging=$(mktemp -d "$(dirname "$out")/.build-web.XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp "$tree/simd/index.html" "$tree/simd/latchwork.js" "$tree/simd/latchwork.wasm" "$staging/"
cp "$tree/nosimd/latchwork.wasm" "$staging/latchwork-nosimd.wasm"
[ -f "$tree/simd/README.md" ] && cp "$tree/simd/README.md" "$staging/"
chmod 755 "$staging"
chmod 644 "$staging"/*
rm -rf "$out"
mv "$staging" "$out"
trap - EXIT
say "built: $(cd "$out" && ls | tr '\n' ' ')in $out"
