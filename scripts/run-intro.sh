#!/usr/bin/env bash
# Builds LATCHWORK (installing what is missing) and plays the intro; arguments go to latchwork.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
exec build/src/host/latchwork "$@"
