#!/usr/bin/env bash
# Builds one libFuzzer target (clang, address and undefined-behaviour sanitizers) into build-fuzz/
# and runs it for SECONDS on a scratch copy of its committed corpus. Exit 0 when it found nothing;
# what it finds is left in build-fuzz/findings/TARGET/. The fuzzer's own output goes to
# build-fuzz/logs/TARGET.log; one line says how the run went, and the log is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=$(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')
usage() {
  echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
  echo "targets:" >&2
  for t in $targets; do echo "  $t" >&2; done
}
if (($# != 2)); then
  usage
  exit 2
fi
target=$1
seconds=$2
if ! grep -qx "$target" <<<"$targets"; then
  echo "scripts/fuzz.sh: no target named $target" >&2
  usage
  exit 2
fi
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "scripts/fuzz.sh: SECONDS must be a whole number above 0, not $seconds" >&2
  exit 2
fi

mkdir -p build-fuzz/logs
build_log=build-fuzz/logs/build.log
if ! { cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DLATCHWORK_TESTS=OFF -DLATCHWORK_BENCH=OFF -DLATCHWORK_SANITIZE=ON -DLATCHWORK_FUZZ=ON &&
  cmake --build build-fuzz -j "$(nproc)" --target "$target"; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "scripts/fuzz.sh: $target did not build (the output above is in $build_log)" >&2
  exit 1
fi

# New inputs go to a scratch folder, so the committed corpus only changes by hand.
work=$(mktemp -d)
started=$(mktemp)  # what the fuzzer leaves in the findings folder is newer than this
trap 'rm -rf "$work" "$started"' EXIT
findings="build-fuzz/findings/$target"
log="build-fuzz/logs/$target.log"
mkdir -p "$findings"
# Longest input: a whole module file for the player; a long program for the machine.
max_len=4096
[ "$target" = module_fuzz ] && max_len=80000
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A single input that runs 10 s is a hang.
status=0
"build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$findings/" \
  "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
if ((status != 0)); then
  cat "$log" >&2
  found=$(find "$findings" -type f -newer "$started" | head -n 1)
  if [ -n "$found" ]; then
    echo "$target: FOUND a fault (the log above is $log, the input is $found)" >&2
  else
    echo "$target: the fuzzer failed with exit $status and left no input (the log above is $log)" >&2
  fi
  exit 1
fi
coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
echo "$target: nothing found in $seconds s, $(stat number_of_executed_units) inputs run," \
  "coverage ${coverage:-?} edges, $(stat new_units_added) new inputs (log: $log)"
