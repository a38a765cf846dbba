# What the whole-run benches share; sourced, not run.

# The comment at the top of the script that sourced this, as its usage; exits 2.
usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# The median of the numbers on standard input, a line each.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Prints the latchwork to time: BINARY if given, else a Release build made into BUILD_DIR (no
# tests, no benchmarks). NAME is the script's, for its messages.
release_binary() {  # NAME BINARY BUILD_DIR
  local binary=$2
  if [ -z "$binary" ]; then
    cmake -S . -B "$3" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DLATCHWORK_TESTS=OFF -DLATCHWORK_BENCH=OFF >/dev/null
    cmake --build "$3" -j "$(nproc)" --target latchwork >/dev/null
    binary=$3/src/host/latchwork
  fi
  [ -x "$binary" ] || { echo "$1: no program at $binary" >&2; exit 1; }
  echo "$binary"
}
