#!/usr/bin/env bash
# Writes small MP4-family (or, with "mkv" as second argument, Matroska/WebM) files into DIR as seeds of the
# ISOMediaHeaderFuzzer (MatroskaHeaderFuzzer), made now with ffmpeg -f lavfi
# (no media is kept in the repository). Without ffmpeg it says so and writes nothing.
set -euo pipefail
dir=$1
mkdir -p "$dir"
if ! command -v ffmpeg >/dev/null; then
  echo "make-header-seeds: ffmpeg is missing; no seeds written" >&2
  exit 0
fi
video=(-f lavfi -i testsrc2=size=64x48:rate=10:duration=0.5)
audio=(-f lavfi -i sine=sample_rate=48000:duration=0.5)
make() {
  local name=$1
  shift
  ffmpeg -hide_banner -nostdin -loglevel error -y "$@" -t 0.5 "$dir/$name" ||
    echo "make-header-seeds: ffmpeg could not make $name" >&2
}
if [ "${2:-}" = mkv ]; then
  make h264-aac.mkv "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -c:a aac -vf setsar=4/3
  make hevc-flac.mkv "${video[@]}" "${audio[@]}" -c:v libx265 -preset ultrafast -x265-params log-level=none -c:a flac
  make vp9-opus.webm "${video[@]}" "${audio[@]}" -c:v libvpx-vp9 -deadline realtime -c:a libopus
  exit 0
fi
make h264-aac.mp4 "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -c:a aac -metadata:s:v rotate=90
make hevc.mp4 "${video[@]}" -c:v libx265 -preset ultrafast -x265-params log-level=none -tag:v hvc1 -movflags +faststart
make vp9-opus.mp4 "${video[@]}" "${audio[@]}" -c:v libvpx-vp9 -deadline realtime -c:a libopus -strict -2
make flac.mp4 "${audio[@]}" -c:a flac -strict -2
make h264-aac.mov "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -c:a aac -vf setsar=4/3
