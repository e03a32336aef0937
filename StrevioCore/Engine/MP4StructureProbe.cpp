/*
 * Hops from one top-level box header to the next through a caller-supplied reader, using each
 * declared size to find the next header, so payloads are skipped unread. The walk stops at the
 * first header it cannot read or make sense of and keeps the flags and types gathered so far. If
 * that left no index box, a single read of the file's end is searched for one. The JSON functions
 * write and read back the same six fields, so their key names must stay in step.
 */
#include "StrevioCore/Engine/MP4StructureProbe.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr int kMaximumBoxes = 64;
// Eight bytes of size and type, plus the eight of the extended size that may follow.
constexpr std::size_t kBoxHeaderRead = 16;
constexpr int64_t kTailWindow = 131072;

// 0 when fewer than four bytes are present at the offset.
uint32_t readUInt32BE(std::string_view bytes, int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) + 4 > bytes.size()) return 0;
  uint32_t value = 0;
  for (int64_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<std::size_t>(offset + i)]);
  return value;
}

uint64_t readUInt64BE(std::string_view bytes, std::size_t offset) {
  return (static_cast<uint64_t>(readUInt32BE(bytes, static_cast<int64_t>(offset))) << 32) |
         readUInt32BE(bytes, static_cast<int64_t>(offset + 4));
}

bool isPrintableASCII(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte >= 0x20 && byte <= 0x7E;
  });
}

// The bytes may start in the middle of a payload, so a text match alone proves little. The four
// bytes before it must also read as a plausible size: with a full window, 16 to 2,097,152.
void searchTail(const MP4StructureProbe::ByteRangeReader& read, int64_t logicalSize, MP4StructureProbe& probe) {
  const int64_t window = std::min(logicalSize, kTailWindow);
  const std::optional<std::string> tail = read(logicalSize - window, static_cast<std::size_t>(window));
  if (!tail || tail->size() < 12) return;
  const std::size_t position = tail->find("moov");
  if (position == std::string::npos || position < 4) return;
  const uint32_t candidateSize = readUInt32BE(*tail, static_cast<int64_t>(position) - 4);
  if (candidateSize >= 16 && candidateSize <= 16 * window) {
    probe.discoveredBoxes.emplace_back("moov(tail)");
    probe.hasMoov = true;
  }
}

}  // namespace

MP4StructureProbe MP4StructureProbe::walk(const ByteRangeReader& read, int64_t logicalSize) {
  MP4StructureProbe probe;
  if (logicalSize < 8) return probe;

  int64_t offset = 0;
  for (int boxes = 0; boxes < kMaximumBoxes; ++boxes) {
    if (offset > logicalSize - 8) break;
    const std::optional<std::string> header = read(offset, kBoxHeaderRead);
    if (!header || header->size() < 8) break;
    const std::string_view type = std::string_view(*header).substr(4, 4);
    if (!isPrintableASCII(type)) break;
    // Recorded before the size is checked, so a box with an unusable size is still listed but sets
    // no flag.
    probe.discoveredBoxes.emplace_back(type);

    const uint32_t size32 = readUInt32BE(*header, 0);
    uint64_t size = size32;
    if (size32 == 1) {
      if (header->size() < 16) break;
      size = readUInt64BE(*header, 8);
      if (size <= 15) break;
    } else if (size32 == 0) {
      // Size 0 means the box runs to the end of the file, so the next pass ends the loop.
      size = static_cast<uint64_t>(logicalSize - offset);
    } else if (size32 < 8) {
      // A size smaller than its own header would stall the walk or land inside this box.
      break;
    }

    if (type == "ftyp") probe.hasFtyp = true;
    if (type == "mdat") probe.hasMdat = true;
    if (type == "moov") {
      probe.hasMoov = true;
      if (!probe.hasMdat) probe.moovAtHead = true;
    }

    // Compared before the signed addition, which a huge 64-bit size could overflow. At offset 32
    // of a 1000-byte file, size 968 fits and 969 is truncated.
    const auto room = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - offset);
    if (size > room || offset + static_cast<int64_t>(size) > logicalSize) {
      probe.hasTruncatedTopLevelBox = true;
      break;
    }
    offset += static_cast<int64_t>(size);
  }

  if (!probe.hasMoov && logicalSize > 16) searchTail(read, logicalSize, probe);
  return probe;
}

nlohmann::json MP4StructureProbe::toJson() const {
  return nlohmann::json{
      {"hasFtyp", hasFtyp},
      {"hasMoov", hasMoov},
      {"moovAtHead", moovAtHead},
      {"hasMdat", hasMdat},
      {"hasTruncatedTopLevelBox", hasTruncatedTopLevelBox},
      {"discoveredBoxes", discoveredBoxes},
  };
}

MP4StructureProbe MP4StructureProbe::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  MP4StructureProbe probe;
  probe.hasFtyp = reader.requiredBool("hasFtyp");
  probe.hasMoov = reader.requiredBool("hasMoov");
  probe.moovAtHead = reader.requiredBool("moovAtHead");
  probe.hasMdat = reader.requiredBool("hasMdat");
  probe.hasTruncatedTopLevelBox = reader.requiredBool("hasTruncatedTopLevelBox");
  probe.discoveredBoxes = reader.requiredArrayOf<std::string>(
      "discoveredBoxes", [](const nlohmann::json& element, const std::string& elementPath) {
        if (!element.is_string()) throw platform::JsonDecodingError(elementPath + ": expected a string");
        return element.get<std::string>();
      });
  return probe;
}

}  // namespace strevio
