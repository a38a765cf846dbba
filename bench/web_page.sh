#!/usr/bin/env bash
# The page's sizes, load, jumps, refreshes and processor time in headless Chromium
# (bench/web_page.js): builds it first with scripts/build-web.sh into build-web/ (or the served
# folder given with --build).
#
#   bench/web_page.sh                         3 of each, 20 s of playing
#   bench/web_page.sh --runs 5 --play 60 --cores 0,1
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
play=20
cores=""
build_dir=build-web
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --play) play=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --build) build_dir=$2; shift 2 ;;
    *) echo "usage: bench/web_page.sh [--runs N] [--play SECONDS] [--cores LIST] [--build DIR]" >&2
       exit 2 ;;
  esac
done
scripts/build-web.sh "$build_dir" >/dev/null
(cd tests/browser && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error >&2; })
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")
exec "${pin[@]}" node bench/web_page.js "$build_dir" "$runs" "$play"
