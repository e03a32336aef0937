#pragma once
// The facts of an MP4/MOV file (and M4A, M4V, 3GP) read from its "moov" box alone, wherever it sits,
// without the media module. The reader answers only when it is sure its facts are the ones the
// FFmpeg-backed reader gives for the file: a plain (not fragmented) file, tracks of kinds and codecs it
// follows whole, parameter sets it reads to their end, single-segment edit lists, an upright or
// quarter-turned display matrix. Anything else (an unknown or damaged box, a codec whose facts need
// decoding, HE-AAC, AV1, ...) gives nullopt, and the caller asks the media module instead.
#include <optional>
#include <string>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaByteSource.h"

namespace platform::ISOMediaHeaderReader {

// True when the file starts as this family does (an "ftyp" box first).
bool looksLikeISOMedia(const MediaByteSource& source);

// Never throws on content; a failed read counts as not sure.
std::optional<MediaAsset> read(const MediaByteSource& source, const std::string& path);

}  // namespace platform::ISOMediaHeaderReader
