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

extern "C" const StrevioMediaTable* strevio_media_table_v2(void);

namespace {

const char* const kExtensions[] = {"", ".mp4", ".mkv", ".ts", ".avi", ".mov", ".webm", ".flv"};

struct FuzzFolder {
  std::string path;
  FuzzFolder() {
    const char* base = std::getenv("TMPDIR");
    path = std::string(base && *base ? base : "/tmp") + "/media-frame-fuzz-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) std::abort();
  }
  ~FuzzFolder() { ::rmdir(path.c_str()); }
};

const std::string& temporaryFolder() {
  static const FuzzFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool linked = (platform::MediaModule::useTable(strevio_media_table_v2()), true);
  (void)linked;
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  ++data;
  --size;
  std::string path = temporaryFolder() + "/input" + kExtensions[choice % (sizeof kExtensions / sizeof kExtensions[0])];
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    ssize_t count = ::write(fd, data + written, size - written);
    if (count <= 0) std::abort();
    written += static_cast<std::size_t>(count);
  }
  ::close(fd);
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
  ::unlink(path.c_str());
  return 0;
}
