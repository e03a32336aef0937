// Arbitrary bytes as an MP4 file, walked in memory. The first byte shapes the file the walk sees: its
// logical size may be larger than the bytes present (a file still growing) or smaller, and reads may
// start failing part-way. Every walk must stay within its read bounds and give a consistent probe.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "StrevioCore/Engine/MP4StructureProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using strevio::MP4StructureProbe;
  if (size < 3) return 0;
  const uint8_t shape = data[0];
  const uint8_t failAfter = data[1];
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

  int64_t logicalSize = static_cast<int64_t>(file.size());
  switch (shape & 0x03) {
    case 1:
      logicalSize += static_cast<int64_t>(shape) << 16;  // still being written
      break;
    case 2:
      logicalSize /= 2;
      break;
    case 3:
      logicalSize = INT64_MAX - static_cast<int64_t>(shape);
      break;
    default:
      break;
  }

  int reads = 0;
  const MP4StructureProbe::ByteRangeReader read = [&](int64_t offset,
                                                      std::size_t maxBytes) -> std::optional<std::string> {
    ++reads;
    if (offset < 0 || maxBytes > 131072 || reads > 66) __builtin_trap();
    if ((shape & 0x04) && reads > failAfter) return std::nullopt;
    if (static_cast<uint64_t>(offset) >= file.size()) return std::string();
    return std::string(file.substr(static_cast<std::size_t>(offset), maxBytes));
  };
  const MP4StructureProbe probe = MP4StructureProbe::walk(read, logicalSize);

  if (probe.moovAtHead && !probe.hasMoov) __builtin_trap();
  if (probe.discoveredBoxes.size() > 65) __builtin_trap();
  for (std::size_t i = 0; i + 1 < probe.discoveredBoxes.size(); ++i) {
    if (probe.discoveredBoxes[i] == "moov(tail)") __builtin_trap();
  }
  if (MP4StructureProbe::fromJson(probe.toJson()) != probe) __builtin_trap();
  return 0;
}
