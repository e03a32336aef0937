#pragma once
// Why a media file could not be opened or worked on. The message names the file and the cause:
//   The file 'clip.mp4' couldn't be opened as media: Invalid data found when processing input
//   The file 'clip.mp4' couldn't be processed: it has no video track
#include <cstdint>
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
    noSuitableTrack,    // opened, but without a track of the kind the operation needs
    decodeFailed,       // opened, but no picture or sound could be decoded or encoded
    writeFailed,        // the output file could not be written
  };

  MediaAssetError(Reason reason, std::string path, const std::string& cause);

  // The reason for a status of the media module (MediaModuleInterface.h) other than success.
  static Reason reasonForStatus(int32_t status);

  Reason reason() const { return reason_; }
  const std::string& path() const { return path_; }
  // The cause alone, as given ("No space left on device"), without the file's name.
  const std::string& cause() const { return cause_; }

 private:
  Reason reason_;
  std::string path_;
  std::string cause_;
};

}  // namespace platform
