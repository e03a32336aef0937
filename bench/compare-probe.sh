#!/usr/bin/env bash
# Compares `strevio probe --json` with `ffprobe -show_format -show_streams -of json` and
# `mediainfo --Output=JSON` on generated H.264/AAC files as MP4 and as Matroska, of about 1 MB, 110 MB
# (60 s of 1080p) and 4 GB (the 110 MB file with a sparse 4 GB padding box at its end): wall time with
# hyperfine, and the bytes each one reads from the media file (strace, summing the results of read and
# pread64 on that file's descriptors). These files are read from their headers, without the media module.
# Then a file the headers reader leaves to the module (MP3 audio in Matroska), against BASELINE, a strevio
# binary from before the headers reader, when given: the fallback must be no slower.
#
#   bench/compare-probe.sh [path/to/strevio]     (default: build/strevio; RUNS=20, BASELINE=unset)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
strevio=${1:-$root/build/strevio}
runs=${RUNS:-20}
baseline=${BASELINE:-}

for tool in ffmpeg ffprobe mediainfo hyperfine strace python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -x "$strevio" ] || { echo "no strevio binary at $strevio: build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-probe-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== generating the samples"
# testsrc2 moves in every frame, so the constant bit rate below really fills the file (~14.6 Mbit/s).
ffmpeg -hide_banner -nostdin -loglevel error -y \
  -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
  -c:v libx264 -preset veryfast -b:v 14500k -maxrate 14500k -bufsize 29000k \
  -c:a aac -b:a 128k -ac 2 "$work/large.mp4"
ffmpeg -hide_banner -nostdin -loglevel error -y -i "$work/large.mp4" -c copy "$work/large.mkv"
ffmpeg -hide_banner -nostdin -loglevel error -y -i "$work/large.mp4" -t 0.55 -c copy "$work/small.mp4"
ffmpeg -hide_banner -nostdin -loglevel error -y -i "$work/small.mp4" -c copy "$work/small.mkv"
ffmpeg -hide_banner -nostdin -loglevel error -y -i "$work/large.mp4" -t 10 -c:v copy -c:a libmp3lame \
  "$work/fallback.mkv"
# 4 GB: a "free" box (MP4) or a Void element inside the segment (Matroska) of sparse zeros at the end.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
pad = 4 * 1024 ** 3
data = bytearray(open(f"{work}/large.mp4", "rb").read())
with open(f"{work}/huge.mp4", "wb") as f:
    f.write(data + struct.pack(">I4sQ", 1, b"free", pad + 16))
    f.truncate(len(data) + 16 + pad)
data = bytearray(open(f"{work}/large.mkv", "rb").read())
# The segment's size follows its ID as an 8-byte number (0x01, then 7 bytes); the void element goes inside.
at = data.index(b"\x18\x53\x80\x67") + 4
assert data[at] == 0x01
old = int.from_bytes(data[at + 1:at + 8], "big")
body = pad
data[at + 1:at + 8] = (old + 9 + body).to_bytes(7, "big")
with open(f"{work}/huge.mkv", "wb") as f:
    f.write(data + b"\xec\x01" + body.to_bytes(7, "big"))
    f.truncate(len(data) + 9 + body)
PY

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
compare() {  # file, then the commands
  local file=$1
  shift
  local commands=("$@")
  local size
  size=$(stat -c %s "$file")
  local label name mean bytes words i
  label=$(basename "$file")
  echo
  echo "== $label ($size bytes)"
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/result.json" "${commands[@]}"
  for i in "${!commands[@]}"; do
    read -r -a words <<<"${commands[$i]}"
    bytes=$(bytes_read "$file" "${words[@]}")
    mean=$(awk -v i="$i" '
      /"mean":/ { gsub(/[",]/, "", $2); if (n++ == i) { printf "%.1f", $2 * 1000 } }' "$work/result.json")
    name=${words[0]}
    [ "$i" -eq 0 ] && name="strevio" || name=$(basename "$name")
    [ -n "$baseline" ] && [ "${words[0]}" = "$baseline" ] && name="strevio (before)"
    summary+=("$(printf '%-13s %-17s %9s ms %12s bytes read' "$label" "$name" "$mean" "$bytes")")
  done
}

for name in small large huge; do
  for ext in mp4 mkv; do
    file="$work/$name.$ext"
    compare "$file" "$strevio probe --json $file" "ffprobe -v quiet -show_format -show_streams -of json $file" \
      "mediainfo --Output=JSON $file"
  done
done
file="$work/fallback.mkv"
if [ -n "$baseline" ]; then
  compare "$file" "$strevio probe --json $file" "$baseline probe --json $file"
else
  compare "$file" "$strevio probe --json $file"
fi

echo
echo "== summary (mean wall time, bytes read from the media file)"
printf '%s\n' "${summary[@]}"
