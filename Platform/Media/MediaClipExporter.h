#pragma once
// Files made from a media file without changing its coded pictures or sound where possible:
//   - a clip of a time range as a stream copy (no re-encode; the packets are the source's bytes),
//     from the keyframe at or before the start to the end, in MP4 with the index at the front, or in
//     MOV when MP4 cannot hold the streams; streams neither holds (most text subtitles) are left out;
//   - the first audio track encoded as AAC in an M4A file, whole or over a time range.
// The source is opened safely (MediaInputFile); the output is written through the file protocol only.
// An existing output is removed first, and a failed export leaves no output.
#include <optional>
#include <string>
#include <utility>

#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaExportFileType.h"

namespace platform {

class MediaClipExporter {
 public:
  // The range must be finite with start < end (the start is clamped to 0); throws std::invalid_argument
  // otherwise, and MediaAssetError when the source cannot be opened or the clip cannot be written.
  static MediaExportFileType exportClip(const std::string& sourcePath, const std::string& outputPath,
                                        double startSeconds, double endSeconds);

  // A range whose end is not after its start is ignored: the whole track is exported.
  static void exportM4A(const std::string& sourcePath, const std::string& outputPath,
                        std::optional<std::pair<double, double>> range = std::nullopt);
};

}  // namespace platform
