#pragma once
// Which subtitle streams of a source the live bridge converts to SRT, read from ffprobe's JSON list of
// the source's subtitle streams ("-select_streams s -show_entries
// stream=index,codec_name:stream_tags=language,title -of json"). Only the first four entries are looked
// at, skipped ones included; of those, the text-based ones are chosen. Image-based subtitles cannot
// become SRT. Never throws: output that is not such a list chooses nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strevio {

struct BridgeSubtitleStream {
  // Zero-based place in ffprobe's list of subtitle streams; names the output file "sub_<n>.srt".
  std::size_t position = 0;
  // The container's stream index, mapped as "0:<index>".
  int64_t index = 0;
  // Lower case.
  std::string codecName;
  // The stream's language tag exactly as ffprobe gave it, else "und".
  std::string language;
  std::optional<std::string> title;

  friend bool operator==(const BridgeSubtitleStream&, const BridgeSubtitleStream&) = default;
};

namespace BridgeSubtitleStreamSelection {

inline constexpr std::size_t kMaxExaminedStreams = 4;

// "subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text"; the name must already be lower case.
bool isTextSubtitleCodec(std::string_view lowercasedCodecName);

std::vector<BridgeSubtitleStream> select(std::string_view ffprobeOutput);

}  // namespace BridgeSubtitleStreamSelection
}  // namespace strevio
