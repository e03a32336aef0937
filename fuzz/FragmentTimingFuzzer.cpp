// Fragmented MP4 initialisation and media segments from anywhere, timed from their boxes. The input is read
// as both: a seed holds an initialisation segment followed by a media segment. Whatever the bytes, the
// reader answers or declines; it never throws, hangs or reads outside them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Media/FragmentTiming.h"
#include "Platform/Media/MediaByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::FragmentTiming::TrackKind;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const platform::MediaByteSource source = platform::MediaByteSource::ofBytes(bytes);
  for (const TrackKind kind : {TrackKind::video, TrackKind::audio}) {
    const std::optional<platform::FragmentTiming::Track> track =
        platform::FragmentTiming::readInitialization(source, kind);
    if (track) (void)platform::FragmentTiming::readSegment(source, *track);
  }
  (void)platform::FragmentTiming::readSegment(source, platform::FragmentTiming::Track{1, 90000, 0, 0});
  return 0;
}
