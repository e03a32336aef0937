/*
 * Uses the code as an index into a fixed table of names, with an empty entry for a code that has
 * none; 1 gives bt709, and 19, just past the last index, gives nothing.
 */
#include "Platform/Media/MediaTransferNames.h"

#include <array>

namespace platform::MediaTransferNames {

std::optional<std::string_view> nameOf(uint32_t code) {
  static constexpr std::array<std::string_view, 19> kNames = {
      "",          "bt709",        "",           "",          "gamma22",   "gamma28",   "smpte170m",
      "smpte240m", "linear",       "log100",     "log316",    "iec61966-2-4", "bt1361e", "iec61966-2-1",
      "bt2020-10", "bt2020-12",    "smpte2084",  "smpte428",  "arib-std-b67"};
  if (code >= kNames.size() || kNames[code].empty()) return std::nullopt;
  return kNames[code];
}

}  // namespace platform::MediaTransferNames
