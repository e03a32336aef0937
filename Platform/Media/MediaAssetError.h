#pragma once
// Why a media file could not be opened. The message names the file and the cause:
//   The file 'clip.mp4' couldn't be opened as media: Invalid data found when processing input
#include <stdexcept>
#include <string>

namespace platform {

class MediaAssetError : public std::runtime_error {
 public:
  enum class Reason {
    notARegularFile,    // a folder, FIFO, device or socket
    unreadable,         // the file could not be opened or read, or held no media within the read budget
    refusedFormat,      // a playlist or reference format that points at other files or addresses
    unsupportedMedia,   // no audio or video container, or none FFmpeg can read
    moduleUnavailable,  // the media module is missing or cannot be loaded: the installation is broken
  };

  MediaAssetError(Reason reason, std::string path, const std::string& cause);

  Reason reason() const { return reason_; }
  const std::string& path() const { return path_; }

 private:
  Reason reason_;
  std::string path_;
};

}  // namespace platform
