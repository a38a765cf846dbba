#!/usr/bin/env bash
# Builds the latchwork program alone (installing only what it needs) and plays the intro;
# arguments go to latchwork.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --program
exec build/src/host/latchwork "$@"
