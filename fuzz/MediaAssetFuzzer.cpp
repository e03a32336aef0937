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

extern "C" const StrevioMediaTable* strevio_media_table_v2(void);

namespace {

const char* const kExtensions[] = {"", ".mp4", ".mkv", ".ts", ".avi", ".m4a", ".mp3", ".m3u8", ".png", ".srt"};

// One private folder for the run, removed at exit (each input's file is removed after its run).
struct FuzzFolder {
  std::string path;
  FuzzFolder() {
    const char* base = std::getenv("TMPDIR");
    path = std::string(base && *base ? base : "/tmp") + "/media-asset-fuzz-XXXXXX";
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
  std::size_t choice = data[0] % (sizeof kExtensions / sizeof kExtensions[0]);
  ++data;
  --size;
  std::string path = temporaryFolder() + "/input" + kExtensions[choice];
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    ssize_t count = ::write(fd, data + written, size - written);
    if (count <= 0) std::abort();
    written += static_cast<std::size_t>(count);
  }
  ::close(fd);
  try {
    platform::MediaAsset asset = platform::MediaAsset::open(path);
    for (const platform::MediaTrack& track : asset.tracks()) {
      if (track.naturalSize) (void)track.preferredTransform.apply(*track.naturalSize);
    }
  } catch (const platform::MediaAssetError&) {
  }
  ::unlink(path.c_str());
  return 0;
}
