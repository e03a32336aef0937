#pragma once
// The media facts of a file read from its headers alone, for the families whose headers this layer reads
// itself (MP4/MOV and Matroska/WebM), so that describing such a file never loads the media module. The answer is given only
// when the reader is sure it matches MediaAsset::open; otherwise nullopt, and the caller opens the file
// through the module as before. The native path changes no result: it only skips loading FFmpeg.
#include <optional>
#include <string>

#include "Platform/Media/MediaAsset.h"

namespace platform::MediaHeaderReader {

// nullopt for anything the reader is not sure of, including a file it cannot open (the module's open then
// reports the cause as usual).
std::optional<MediaAsset> read(const std::string& path);

}  // namespace platform::MediaHeaderReader
