#pragma once
// The one safe way into a media file for every operation of the media layer: only a regular file is
// opened (a folder, FIFO or device is refused before anything reads from it), once, and the media
// module reads that descriptor alone. Loads the module on first use.
#include <cstdint>
#include <string>

#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaModuleInterface.h"

namespace platform {

class MediaInputFile {
 public:
  // Throws MediaAssetError when the path is no regular file, cannot be opened, or the module is missing.
  static MediaInputFile open(const std::string& path);

  MediaInputFile(MediaInputFile&& other) noexcept;
  MediaInputFile& operator=(MediaInputFile&&) = delete;
  MediaInputFile(const MediaInputFile&) = delete;
  MediaInputFile& operator=(const MediaInputFile&) = delete;
  ~MediaInputFile();

  const std::string& path() const { return path_; }
  const StrevioMediaTable& module() const { return *table_; }
  // The file for the module: the read budget for finding its description (64 MiB, 5 s) and the given
  // budget for the work after that (0 for none).
  StrevioMediaInput input(uint64_t workBudgetBytes = 0, double workBudgetSeconds = 0) const;

  // Throws the MediaAssetError for a failed status of the module.
  [[noreturn]] void fail(int32_t status, const char* cause) const;

 private:
  MediaInputFile(int fd, int64_t size, std::string path, const StrevioMediaTable* table)
      : fd_(fd), size_(size), path_(std::move(path)), table_(table) {}
  int fd_;
  int64_t size_;
  std::string path_;
  const StrevioMediaTable* table_;
};

}  // namespace platform
