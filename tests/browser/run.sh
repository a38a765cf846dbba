#!/usr/bin/env bash
# Runs the browser tests named as arguments with Node.js's own test runner, after fetching the
# pinned puppeteer-core should the set-up not have done it yet.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error >&2
fi
exec node --test "$@"
