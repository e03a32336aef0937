#!/usr/bin/env bash
# Writes small real media files into DIR as seeds of the MediaAssetFuzzer, made now with ffmpeg -f lavfi
# (no media is kept in the repository). Each seed starts with the byte that makes the fuzzer name its
# file with the matching extension (see kExtensions in MediaAssetFuzzer.cpp). Without ffmpeg it says so
# and writes nothing.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "make-media-seeds: ffmpeg is missing; no media seeds written" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

video=(-f lavfi -i "testsrc=size=64x48:rate=10:duration=0.5")
audio=(-f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.5")

# selector-byte name ffmpeg-arguments...
make_seed() {
  local selector=$1 name=$2
  shift 2
  if ffmpeg -nostdin -loglevel error -y "$@" "$work/$name"; then
    { printf "\\x$selector"; cat "$work/$name"; } >"$out/seed-$name"
  else
    echo "make-media-seeds: ffmpeg could not make $name" >&2
  fi
}

make_seed 01 video.mp4 "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -c:a aac -b:a 16k
make_seed 01 fragmented.mp4 "${video[@]}" -c:v libx264 -preset ultrafast -movflags frag_keyframe+empty_moov
make_seed 02 video.mkv "${video[@]}" "${audio[@]}" -c:v libx264 -preset ultrafast -c:a libopus -b:a 16k
printf '1\n00:00:00,000 --> 00:00:00,400\nHello\n' >"$work/cues.srt"
make_seed 02 subtitles.mkv "${video[@]}" "${audio[@]}" -i "$work/cues.srt" -map 0 -map 1 -map 2 -c:v mpeg4 \
  -c:a flac -c:s srt
make_seed 01 rotated.mp4 "${video[@]}" -c:v mpeg4 -metadata:s:v rotate=90
make_seed 03 video.ts "${video[@]}" "${audio[@]}" -c:v mpeg2video -c:a mp2
make_seed 04 video.avi "${video[@]}" "${audio[@]}" -c:v mpeg4 -c:a pcm_s16le
make_seed 05 audio.m4a "${audio[@]}" -c:a aac -b:a 16k
make_seed 06 audio.mp3 "${audio[@]}" -c:a libmp3lame -b:a 16k
make_seed 00 audio.wav "${audio[@]}" -c:a pcm_s16le
make_seed 00 audio.flac "${audio[@]}" -c:a flac
make_seed 00 audio.ogg "${audio[@]}" -c:a libvorbis
make_seed 00 video.flv "${video[@]}" "${audio[@]}" -c:v flv -c:a aac -b:a 16k
make_seed 00 video.h264 "${video[@]}" -c:v libx264 -preset ultrafast -f h264
exit 0
