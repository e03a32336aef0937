#pragma once
// One text subtitle stream of a source, as the remux reads it from ffprobe's JSON list of subtitle
// streams ("-select_streams s -show_entries stream=index,codec_name:stream_tags=language,title -of json").
// Unlike the live bridge's selection, every entry is looked at; the caller keeps the first four.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strevio {

struct ProbedSubtitleStream {
  // The container's stream index, mapped as "0:<index>".
  int64_t streamIndex = 0;
  // The language tag exactly as ffprobe gave it (not lower-cased), else "und".
  std::string language = "und";
  std::optional<std::string> title;

  // The text streams in list order: an integer "index" and a "codec_name" whose lower-case form is a
  // text subtitle codec. Never throws: output that is not an object with a "streams" list of objects
  // gives none.
  static std::vector<ProbedSubtitleStream> listFromFFprobeOutput(std::string_view output);

  friend bool operator==(const ProbedSubtitleStream&, const ProbedSubtitleStream&) = default;
};

}  // namespace strevio
