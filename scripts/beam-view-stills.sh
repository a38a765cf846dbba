#!/usr/bin/env bash
# Makes the README's pictures of the beam view: the pages of a plasma frame and a scroller frame,
# photographed in headless Chromium with the pointer on the palette load and the start address.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
pages="$(mktemp -d)"
trap 'rm -rf "$pages"' EXIT
build/src/host/latchwork --beam-view "400:$pages/plasma.html" --beam-view "4000:$pages/scroller.html"
node tools/docs/beam_view_stills.js \
  "$pages/plasma.html" '(m) => m.port === 0x3c8 && m.kind === 1' docs/beam-view-plasma.png \
  "$pages/scroller.html" '(m) => m.port === 0x3d4 && (m.value & 0xff) === 0x0c' \
  docs/beam-view-scroller.png
