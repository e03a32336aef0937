#!/usr/bin/env bash
# Writes fragmented MP4 seeds of the FragmentTimingFuzzer into DIR: the initialisation segment and the first
# media segment of HLS passes as the live bridge has ffmpeg write them (a first pass, and a continuation that
# seeks and carries on the first one's timeline), each alone and the two joined, made now with ffmpeg -f lavfi
# (no media is kept in the repository). Without ffmpeg it says so and writes nothing.
set -euo pipefail
dir=$1
mkdir -p "$dir"
if ! command -v ffmpeg >/dev/null; then
  echo "make-fragment-seeds: ffmpeg is missing; no seeds written" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quiet=(-hide_banner -nostdin -loglevel error -y)
source() {
  local name=$1
  shift
  ffmpeg "${quiet[@]}" -f lavfi -i testsrc2=size=64x48:rate=25:duration=3 -f lavfi -i sine=duration=3 "$@" \
    -g 25 -c:a aac -shortest "$work/$name.mkv" || echo "make-fragment-seeds: ffmpeg could not make $name" >&2
}
# pass <name> <source> [<seek> <timeline offset>]
pass() {
  local name=$1 input=$2 seek=() offset=()
  if [ $# -ge 4 ]; then
    seek=(-ss "$3")
    offset=(-output_ts_offset "$4" -hls_segment_options movflags=+frag_discont)
  fi
  mkdir -p "$work/$name"
  ffmpeg "${quiet[@]}" "${seek[@]}" -i "$work/$input.mkv" -map 0:v:0 -map 0:a:0 -c:v copy -c:a aac \
    "${offset[@]}" -f hls -hls_time 1 -hls_list_size 0 -hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 \
    -hls_segment_filename "$work/$name/seg_%05d.m4s" "$work/$name/stream.m3u8" ||
    echo "make-fragment-seeds: ffmpeg could not write pass $name" >&2
  if [ -s "$work/$name/init.mp4" ] && [ -s "$work/$name/seg_00000.m4s" ]; then
    cp "$work/$name/init.mp4" "$dir/$name-init.mp4"
    cp "$work/$name/seg_00000.m4s" "$dir/$name-seg.m4s"
    cat "$work/$name/init.mp4" "$work/$name/seg_00000.m4s" >"$dir/$name-joined.mp4"
  fi
}
source h264 -c:v libx264 -preset ultrafast
source hevc -c:v libx265 -preset ultrafast -x265-params log-level=none -tag:v hvc1
for codec in h264 hevc; do
  [ -s "$work/$codec.mkv" ] || continue
  pass "$codec-first" "$codec"
  pass "$codec-continued" "$codec" 1.135 1.135
done
