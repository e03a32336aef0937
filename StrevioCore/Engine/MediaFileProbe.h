#pragma once
// The media probe: the technical facts of one local media file, read without playing it.
#include <cstdint>
#include <string>

#include <asio.hpp>

#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/MediaFileProbeReport.h"
#include "StrevioCore/Engine/MediaProbeError.h"

namespace strevio::SubtitleToolsAndMediaProbeEngine {

// Reads the file on the worker pool and resumes on the caller's executor. Throws
// MediaProbeError::fileNotFound when nothing exists at the standardized path, and
// platform::MediaAssetError unchanged when the file cannot be opened as media. Every later gap only
// leaves fields of the report absent. The location is taken by value because the coroutine may outlive
// the caller's expression.
asio::awaitable<MediaFileProbeReport> probeMediaFile(platform::Url location);

// The text of a four-character code, most significant byte first; blanks and tabs trimmed from both
// ends; the empty text when any byte is 128 or more.
std::string fourCCToString(uint32_t code);

}  // namespace strevio::SubtitleToolsAndMediaProbeEngine
