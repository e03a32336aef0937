// Media headers from anywhere: the bytes become one regular file that the asset layer opens. The first
// byte picks the file's extension (FFmpeg also weighs the name when it guesses the format); the rest is
// the file's content. The FFmpeg-backed reader is linked into the fuzzer instead of being loaded.
// Real media to start from: fuzz/make-media-seeds.sh DIR.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Media/MediaModuleInterface.h"
#include "fuzz/FuzzMediaFile.h"

extern "C" const StrevioMediaTable* strevio_media_table_v2(void);

namespace {

const char* const kExtensions[] = {"", ".mp4", ".mkv", ".ts", ".avi", ".m4a", ".mp3", ".m3u8", ".png", ".srt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool linked = (platform::MediaModule::useTable(strevio_media_table_v2()), true);
  (void)linked;
  if (size == 0) return 0;
  std::size_t choice = data[0] % (sizeof kExtensions / sizeof kExtensions[0]);
  ++data;
  --size;
  const fuzz::FuzzMediaFile input(data, size, kExtensions[choice]);
  const std::string& path = input.path();
  try {
    platform::MediaAsset asset = platform::MediaAsset::open(path);
    for (const platform::MediaTrack& track : asset.tracks()) {
      if (track.naturalSize) (void)track.preferredTransform.apply(*track.naturalSize);
    }
  } catch (const platform::MediaAssetError&) {
  }
  return 0;
}
