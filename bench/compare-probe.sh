#!/usr/bin/env bash
# Compares `strevio probe --json` with `ffprobe -show_format -show_streams -of json` and
# `mediainfo --Output=JSON` on a generated 60-second 1080p H.264/AAC file, as MP4 and as Matroska
# (about 110 MB each): wall time with hyperfine, and the bytes each one reads from the media file
# (strace, summing the results of read and pread64 on that file's descriptors).
#
#   bench/compare-probe.sh [path/to/strevio]     (default: build/strevio; RUNS=20 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
strevio=${1:-$root/build/strevio}
runs=${RUNS:-20}

for tool in ffmpeg ffprobe mediainfo hyperfine strace; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -x "$strevio" ] || { echo "no strevio binary at $strevio: build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-probe-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== generating a 60 s 1080p H.264/AAC sample"
# testsrc2 moves in every frame, so the constant bit rate below really fills the file (~14.6 Mbit/s).
ffmpeg -hide_banner -nostdin -loglevel error -y \
  -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
  -c:v libx264 -preset veryfast -b:v 14500k -maxrate 14500k -bufsize 29000k \
  -c:a aac -b:a 128k -ac 2 "$work/sample.mp4"
ffmpeg -hide_banner -nostdin -loglevel error -y -i "$work/sample.mp4" -c copy "$work/sample.mkv"

# Bytes the command reads from the media file. Each thread is traced into its own file, so no call is
# split into "unfinished" and "resumed" halves; -y names the file behind every descriptor.
bytes_read() {
  local file=$1
  shift
  local trace="$work/trace"
  rm -f "$trace".*
  strace -f -ff -y -e trace=read,pread64 -o "$trace" "$@" >/dev/null 2>&1 || true
  cat "$trace".* | awk -v target="<$file>" '
    index($0, target) && ($1 ~ /^(read|pread64)\(/) {
      n = $NF
      if (n ~ /^[0-9]+$/) total += n
    }
    END { printf "%d", total }'
}

summary=()
for ext in mp4 mkv; do
  file="$work/sample.$ext"
  size=$(stat -c %s "$file")
  echo
  echo "== sample.$ext ($size bytes)"
  commands=(
    "$strevio probe --json $file"
    "ffprobe -v quiet -show_format -show_streams -of json $file"
    "mediainfo --Output=JSON $file"
  )
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$ext.json" "${commands[@]}"
  for i in "${!commands[@]}"; do
    read -r -a words <<<"${commands[$i]}"
    bytes=$(bytes_read "$file" "${words[@]}")
    mean=$(awk -v i="$i" '
      /"mean":/ { gsub(/[",]/, "", $2); if (n++ == i) { printf "%.1f", $2 * 1000 } }' "$work/$ext.json")
    name=$(basename "${words[0]}")
    summary+=("$(printf '%-4s %-10s %9s ms %12s bytes read (%s%% of the file)' "$ext" "$name" "$mean" "$bytes" \
      "$(awk -v b="$bytes" -v s="$size" 'BEGIN { printf "%.3f", 100 * b / s }')")")
  done
done

echo
echo "== summary (mean wall time, bytes read from the media file)"
printf '%s\n' "${summary[@]}"
