#!/usr/bin/env bash
# Builds LATCHWORK (installing what is missing) and runs every check CI runs: the tests; the tests
# again built with the address and undefined-behaviour sanitizers, with one whole intro under
# them; whole runs that must match byte for byte, twice in the normal build and once each in a
# release and the sanitizer build; and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
step() { echo "== $* ($(date +%T))" >&2; }

step "build and tests"
scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$jobs"

step "sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLATCHWORK_SANITIZE=ON -DLATCHWORK_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
# A finding ends the process with an error, which fails its test and this script.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/sanitizers/lsan.supp
ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "release build"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLATCHWORK_TESTS=OFF -DLATCHWORK_BENCH=OFF >/dev/null
cmake --build build-release -j "$jobs" --target latchwork

step "whole runs: the same bytes every time and in every build"
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
whole_run() {  # BUILD NAME
  "$1/src/host/latchwork" --headless --frame-log "$runs/$2.jsonl" --wav "$runs/$2.wav" \
    >"$runs/$2.out"
}
whole_run build-asan sanitized &
sanitized_run=$!
whole_run build first
whole_run build second
whole_run build-release release
wait "$sanitized_run"
for name in second release sanitized; do
  for ext in jsonl wav out; do
    cmp "$runs/first.$ext" "$runs/$name.$ext"
  done
done

step "fuzz targets, 30 s each"
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  scripts/fuzz.sh "$target" 30
done
step "all checks passed"
