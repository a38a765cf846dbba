#!/usr/bin/env bash
# Makes the README's pictures of the page: its first screen and the page paused in the scroller
# with its controls, photographed in headless Chromium from a build of the page.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
scripts/build-web.sh >/dev/null
node tools/docs/page_stills.js build-web docs/page-first-screen.png docs/page.png
