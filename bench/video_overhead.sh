#!/usr/bin/env bash
# What a --video run costs over its encoder: the run's own YUV frames and sound are caught once
# (an ffmpeg of this script's own stands in and keeps what it is sent), then the whole --video run
# and ffmpeg alone, encoding the caught files with the very arguments the run gave it, are timed
# in turn, a pair at a time. Prints the median wall time of each and the median of the pairs'
# ratios. The caught frames take some 7 GB (mp4 at the default scale) under --out.
#
#   bench/video_overhead.sh                    mp4, 3 pairs
#   bench/video_overhead.sh --format webm --runs 5
#
# Options:
#   --format F      mp4 (default) or webm
#   --runs N        pairs (default 3)
#   --binary FILE   time this latchwork instead of building one
#   --build DIR     the Release build directory (default build-release)
#   --out DIR       where the caught files go: a fresh directory made inside DIR (default: inside
#                   $TMPDIR or /tmp), removed at the end
set -euo pipefail
cd "$(dirname "$0")/.."

format=mp4
runs=3
binary=""
build_dir=build-release
out_dir=""

# shellcheck source=bench/common.sh
. bench/common.sh

while (($#)); do
  case "$1" in
    --format) format=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --binary) binary=${2:?}; shift 2 ;;
    --build) build_dir=${2:?}; shift 2 ;;
    --out) out_dir=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    *) echo "video_overhead.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "video_overhead.sh: --runs needs a positive number" >&2; exit 2; }
case "$format" in mp4|webm) ;; *) echo "video_overhead.sh: --format is mp4 or webm" >&2; exit 2 ;; esac
command -v ffmpeg >/dev/null || { echo "video_overhead.sh: needs ffmpeg (Debian package ffmpeg)" >&2; exit 1; }

binary=$(release_binary video_overhead.sh "$binary" "$build_dir")

work=$(mktemp -d "${out_dir:-${TMPDIR:-/tmp}}/video_overhead.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stand-in: its arguments a line each, the frames (descriptor 3) and the sound (4) to files.
mkdir "$work/catch"
cat >"$work/catch/ffmpeg" <<CATCH
#!/bin/sh
printf '%s\n' "\$@" > "$work/args"
cat <&3 > "$work/frames.yuv" &
cat <&4 > "$work/sound.raw" &
wait
CATCH
chmod +x "$work/catch/ffmpeg"
# It writes no video, which the run reports as a failure; the files are what counts.
PATH="$work/catch:$PATH" "$binary" --video "$work/caught.$format" >/dev/null 2>&1 || true
if [ ! -s "$work/frames.yuv" ] || [ ! -s "$work/sound.raw" ]; then
  echo "video_overhead.sh: nothing caught" >&2
  exit 1
fi

# The same arguments, the pipes turned into the caught files and the output into a file here.
alone=(ffmpeg)
while IFS= read -r arg; do
  case "$arg" in
    pipe:3) alone+=("$work/frames.yuv") ;;
    pipe:4) alone+=("$work/sound.raw") ;;
    *) alone+=("$arg") ;;
  esac
done <"$work/args"
alone[${#alone[@]}-1]=$work/alone.$format

seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
runs_wall=() alone_wall=() ratios=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$binary" --video "$work/run.$format" >/dev/null 2>&1
  middle=$(date +%s%N)
  "${alone[@]}" </dev/null
  end=$(date +%s%N)
  runs_wall+=("$(seconds $((middle - start)))")
  alone_wall+=("$(seconds $((end - middle)))")
  ratios+=("$(awk -v a=$((middle - start)) -v b=$((end - middle)) 'BEGIN { printf "%.3f", a / b }')")
done
echo "$(nproc) processors; $runs pairs, medians"
echo
echo "| Run | Wall |"
echo "|---|---|"
echo "| \`--video out.$format\` | $(printf '%s\n' "${runs_wall[@]}" | median) s |"
echo "| ffmpeg alone, the same frames and sound from files | $(printf '%s\n' "${alone_wall[@]}" | median) s |"
echo "| the run over ffmpeg alone | $(printf '%s\n' "${ratios[@]}" | median) |"
