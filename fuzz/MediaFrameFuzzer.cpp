// Damaged media through the frame path: the bytes become one regular file from which a picture is
// decoded, scaled, turned and encoded as PNG. The first byte picks the extension and the time asked
// for; the rest is the file's content. The FFmpeg-backed module is linked into the fuzzer instead of
// being loaded. Real media to start from: fuzz/make-media-seeds.sh DIR.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Media/MediaFrameGenerator.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Media/MediaModuleInterface.h"
#include "Platform/Media/MediaPNGEncoder.h"
#include "fuzz/FuzzMediaFile.h"

extern "C" const StrevioMediaTable* strevio_media_table_v2(void);

namespace {

const char* const kExtensions[] = {"", ".mp4", ".mkv", ".ts", ".avi", ".mov", ".webm", ".flv"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool linked = (platform::MediaModule::useTable(strevio_media_table_v2()), true);
  (void)linked;
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  ++data;
  --size;
  const fuzz::FuzzMediaFile input(data, size, kExtensions[choice % (sizeof kExtensions / sizeof kExtensions[0])]);
  const std::string& path = input.path();
  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  generator.maximumSize = {160, 90};
  generator.requestedTimeToleranceBefore = (choice & 0x80) ? 0.5 : 0;
  generator.requestedTimeToleranceAfter = (choice & 0x80) ? 0.5 : 0;
  try {
    platform::MediaFrame frame = generator.image(path, (choice >> 3) & 0x7);
    (void)platform::MediaPNGEncoder::encode(frame);
  } catch (const platform::MediaAssetError&) {
  }
  return 0;
}
