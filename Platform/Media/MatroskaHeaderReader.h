#pragma once
// The facts of a Matroska or WebM file read from its EBML header, segment Info and Tracks alone, without the
// media module. As with the MP4 reader, an answer is given only when the reader is sure the module would
// give the same: a known duration, tracks of codecs it follows (H.264, HEVC, VP8/VP9, AAC LC, Opus, FLAC,
// text and picture subtitles), a default frame duration for video, no content encodings. Anything else
// gives nullopt, and the caller asks the module.
#include <optional>
#include <string>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaByteSource.h"

namespace platform::MatroskaHeaderReader {

bool looksLikeMatroska(const MediaByteSource& source);

// Never throws on content; a failed read counts as not sure.
std::optional<MediaAsset> read(const MediaByteSource& source, const std::string& path);

}  // namespace platform::MatroskaHeaderReader
