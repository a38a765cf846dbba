#!/usr/bin/env bash
# Times whole runs of the intro, start-up and exit included, and prints one table row per kind of
# run: the median wall time of several runs, how many times faster than the intro's own length
# that is, the median CPU time (user + system) and the median peak memory, as /usr/bin/time -v
# reports them.
#
#   bench/whole_run.sh                      the quick rows, 5 runs each, on every core
#   bench/whole_run.sh --cores 0,1          the same on two cores (taskset)
#   bench/whole_run.sh --rows all           every row, the slow exports too
#   bench/whole_run.sh --rows headless,wav --runs 9
#
# Options:
#   --runs N        runs per row (default 5; the median is quoted)
#   --rows LIST     comma-separated row names, "quick" (default) or "all":
#                   headless frame-log no-sound-card wav io-trace frames raw-frames mp4 webm
#   --cores LIST    run pinned to these processors (taskset -c LIST)
#   --binary FILE   time this latchwork instead of building one
#   --build DIR     the Release build directory (default build-release)
#   --out DIR       where the runs write their files: a fresh directory made inside DIR
#                   (default: inside $TMPDIR or /tmp), removed at the end
#
# The build is a Release one (-O3, no assertions) without tests and benchmarks. Wall time is read
# from a nanosecond clock around each run (time -v rounds it to 10 ms, too coarse for runs of
# well under a second); CPU and peak memory come from /usr/bin/time -v.
set -euo pipefail
cd "$(dirname "$0")/.."

# The intro's length in machine time: the time of its last frame.
readonly kIntroSeconds=206.16
readonly kQuickRows="headless,frame-log,no-sound-card,wav,io-trace"
readonly kAllRows="$kQuickRows,frames,raw-frames,mp4,webm"

runs=5
rows=$kQuickRows
cores=""
binary=""
build_dir=build-release
out_dir=""

# shellcheck source=bench/common.sh
. bench/common.sh

while (($#)); do
  case "$1" in
    --runs) runs=${2:?}; shift 2 ;;
    --rows) rows=${2:?}; shift 2 ;;
    --cores) cores=${2:?}; shift 2 ;;
    --binary) binary=${2:?}; shift 2 ;;
    --build) build_dir=${2:?}; shift 2 ;;
    --out) out_dir=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    *) echo "whole_run.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "whole_run.sh: --runs needs a positive number" >&2; exit 2; }
case "$rows" in
  quick) rows=$kQuickRows ;;
  all) rows=$kAllRows ;;
esac
[ -x /usr/bin/time ] || { echo "whole_run.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

binary=$(release_binary whole_run.sh "$binary" "$build_dir")

work=$(mktemp -d "${out_dir:-${TMPDIR:-/tmp}}/whole_run.XXXXXX")
trap 'rm -rf "$work"' EXIT
report=$work/time-report
out_dir=$work/out

# The arguments of a row; its outputs go to $out_dir.
row_args() {
  case "$1" in
    headless) echo "--headless" ;;
    frame-log) echo "--headless --frame-log $out_dir/frames.jsonl" ;;
    no-sound-card) echo "--headless --no-sound-card" ;;
    wav) echo "--headless --wav $out_dir/sound.wav" ;;
    io-trace) echo "--headless --io-trace $out_dir/io.trace" ;;
    frames) echo "--frames $out_dir/frames" ;;
    raw-frames) echo "--frames $out_dir/frames --raw-stills" ;;
    mp4) echo "--video $out_dir/intro.mp4" ;;
    webm) echo "--video $out_dir/intro.webm" ;;
    *) return 1 ;;
  esac
}

pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

echo "$(nproc) processors on the machine${cores:+, runs pinned to $cores}; $runs runs per row, medians"
echo
echo "| Run | Wall | Times real time | CPU | Peak RSS |"
echo "|---|---|---|---|---|"
IFS=, read -ra wanted <<<"$rows"
for row in "${wanted[@]}"; do
  if ! args=$(row_args "$row"); then
    echo "whole_run.sh: unknown row: $row" >&2
    exit 2
  fi
  walls=() cpus=() peaks=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$out_dir"
    mkdir "$out_dir"
    start=$(date +%s%N)
    # shellcheck disable=SC2086  # the row's arguments are words
    "${pin[@]}" /usr/bin/time -v -o "$report" "$binary" $args >/dev/null 2>"$work/stderr" || {
      echo "whole_run.sh: $row failed:" >&2
      cat "$work/stderr" >&2
      exit 1
    }
    end=$(date +%s%N)
    walls+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')")
    cpus+=("$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { printf "%.2f", u + s }' "$report")")
    peaks+=("$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$report")")
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  cpu=$(printf '%s\n' "${cpus[@]}" | median)
  peak=$(printf '%s\n' "${peaks[@]}" | median)
  ratio=$(awk -v w="$wall" -v t=$kIntroSeconds 'BEGIN { printf "%.0f", t / w }')
  # shellcheck disable=SC2016  # the backquotes are Markdown
  printf '| `%s` | %.2f s | %sx | %.2f s | %.1f MB |\n' "$args" "$wall" "$ratio" "$cpu" "$peak" |
    sed "s|$out_dir/||g"
done
