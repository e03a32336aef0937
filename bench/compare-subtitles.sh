#!/usr/bin/env bash
# Compares `strevio sub-retime` and `strevio sub-convert` (SRT -> WebVTT) with ffmpeg's conversion of the
# same file, a generated 100,000-cue SRT file of about 9 MB: run times with hyperfine, peak memory with
# /usr/bin/time -v. Needs a build with the benchmarks (bench/SubtitleBench writes the file).
#
#   bench/compare-subtitles.sh [build-folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
strevio="$build/strevio"
sample_writer="$build/bench/SubtitleBench"

for need in "$strevio" "$sample_writer"; do
  if [ ! -x "$need" ]; then
    echo "missing $need: build first (cmake --build $build)" >&2
    exit 1
  fi
done
for tool in hyperfine ffmpeg /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps.sh" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sample_writer" --write-sample "$work/big.srt"
size=$(stat -c %s "$work/big.srt")

retime=("$strevio" sub-retime "$work/big.srt" --offset 1.5 --from-fps 25 --to-fps 23.976 --out "$work/retimed.srt")
convert=("$strevio" sub-convert "$work/big.srt" --out "$work/converted.vtt")
ffmpeg_convert=(ffmpeg -nostdin -v error -y -i "$work/big.srt" "$work/ffmpeg.vtt")

hyperfine -N --warmup 2 --runs 10 --export-json "$work/times.json" \
  -n "strevio sub-retime" "${retime[*]}" \
  -n "strevio sub-convert (SRT->VTT)" "${convert[*]}" \
  -n "ffmpeg (SRT->VTT)" "${ffmpeg_convert[*]}"

mapfile -t means < <(grep -o '"mean": *[0-9.e+-]*' "$work/times.json" | sed 's/.*: *//')
echo
echo "file: $size bytes, 100000 cues"
awk -v r="${means[0]}" -v c="${means[1]}" -v f="${means[2]}" 'BEGIN {
  printf "mean time: sub-retime %.1f ms, sub-convert %.1f ms, ffmpeg %.1f ms\n", r * 1000, c * 1000, f * 1000
  printf "ffmpeg / strevio: %.1fx (sub-retime), %.1fx (sub-convert); goal: at least 15x\n", f / r, f / c
}'

peak() {  # command... -> peak resident set size in KiB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): *//p'
}
for name in retime convert ffmpeg_convert; do
  declare -n command="$name"
  kib=$(peak "${command[@]}")
  awk -v n="$name" -v k="$kib" -v s="$size" 'BEGIN {
    printf "peak memory %-15s %8d KiB = %.1fx the file size (goal for strevio: below 4x)\n", n, k, k * 1024 / s
  }'
done
