#!/usr/bin/env bash
# Times how soon a windowed run ends after a Ctrl+C: the intro plays in a window on an X server of
# its own (Xvfb) with SDL's dummy sound driver, and once the window takes keys the whole process
# group gets SIGINT, as a terminal sends it. Prints the minimum, median and maximum time
# from the signal to the process's exit.
#
#   bench/window_stop.sh                    9 stops, the Release build
#   bench/window_stop.sh --runs 21 --binary build/src/host/latchwork
#
# Options:
#   --runs N        how many stops (default 9)
#   --binary FILE   time this latchwork instead of building one
#   --build DIR     the Release build directory (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=9
binary=""
build_dir=build-release

# shellcheck source=bench/common.sh
. bench/common.sh

while (($#)); do
  case "$1" in
    --runs) runs=${2:?}; shift 2 ;;
    --binary) binary=${2:?}; shift 2 ;;
    --build) build_dir=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    *) echo "window_stop.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "window_stop.sh: --runs needs a positive number" >&2; exit 2; }
for tool in Xvfb xdotool setsid; do
  command -v "$tool" >/dev/null || { echo "window_stop.sh: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

binary=$(release_binary window_stop.sh "$binary" "$build_dir")

work=$(mktemp -d "${TMPDIR:-/tmp}/window_stop.XXXXXX")
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number once it takes connections.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 2>/dev/null 3>"$work/display" &
xvfb=$!
until [ -s "$work/display" ]; do
  kill -0 "$xvfb" 2>/dev/null || { echo "window_stop.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy

title() { xdotool search --onlyvisible --name '^LATCHWORK' getwindowname %1 2>/dev/null || true; }

stops=()
for ((i = 0; i < runs; i++)); do
  # A process group of its own, as a shell's job has.
  setsid "$binary" >/dev/null 2>"$work/stderr" &
  pid=$!
  # Under way: the window's loop takes keys (M mutes, and the title says so).
  xdotool search --sync --onlyvisible --name '^LATCHWORK' key --window %1 m >/dev/null
  until [ "$(title)" = "LATCHWORK - muted" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "window_stop.sh: the run ended early:" >&2; cat "$work/stderr" >&2; exit 1; }
    sleep 0.01
  done
  start=$(date +%s%N)
  kill -INT -- "-$pid"
  wait "$pid" || true
  end=$(date +%s%N)
  stops+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }')")
done

sorted=$(printf '%s\n' "${stops[@]}" | sort -g)
echo "Ctrl+C to exit of a windowed run, $runs stops: min $(head -n 1 <<<"$sorted") ms," \
  "median $(median <<<"$sorted") ms, max $(tail -n 1 <<<"$sorted") ms"
