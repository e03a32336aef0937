#pragma once
// The top-level box layout of an ISO base media file (MP4/MOV): which boxes exist, whether the index
// ("moov") precedes the media data, and whether a box runs past the end of the file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace strevio {

struct MP4StructureProbe {
  bool hasFtyp = false;
  // A top-level "moov" was walked, or the tail search found one.
  bool hasMoov = false;
  // A "moov" was walked before any "mdat"; never set by the tail search.
  bool moovAtHead = false;
  bool hasMdat = false;
  // A walked box's declared size reaches past the logical file size.
  bool hasTruncatedTopLevelBox = false;
  // The walked boxes' types in file order, plus "moov(tail)" when the tail search found an index.
  std::vector<std::string> discoveredBoxes;

  // Reads at most maxBytes at offset (fewer at the end); nullopt when the read fails.
  using ByteRangeReader = std::function<std::optional<std::string>(int64_t offset, std::size_t maxBytes)>;

  // Walks at most 64 top-level box headers of 16 bytes each; when no index box was walked, looks for
  // one in the last 131,072 bytes. A failed or short read ends the walk with what was found so far.
  static MP4StructureProbe walk(const ByteRangeReader& read, int64_t logicalSize);

  nlohmann::json toJson() const;
  // Strict: all six keys required. Throws platform::JsonDecodingError.
  static MP4StructureProbe fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const MP4StructureProbe&, const MP4StructureProbe&) = default;
};

}  // namespace strevio
