#!/usr/bin/env bash
# Checks that every C++ file the repository holds is formatted as .clang-format says; names the
# files that are not (clang-format -i FILE mends one). Exits 1 if any is not.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format.sh: needs clang-format (Debian package clang-format)" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
