#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "StrevioCLI/ChannelRow.h"

namespace strevio {

// The JSON result of `strevio m3u-list`: every channel left after the group filter.
struct PlaylistPayload {
  bool ok = true;
  int64_t count = 0;
  std::vector<ChannelRow> channels;
  std::string summary;

  nlohmann::json toJson() const;
  // The compact JSON text of toJson() (keys sorted, "/" escaped), handed to `sink` in pieces of some
  // 64 KiB: a list of a hundred thousand channels is neither built as a value nor held as one text.
  // Throws platform::JsonEncodingError, before the first piece, when a text is not valid UTF-8.
  void writeJsonText(const std::function<void(std::string_view)>& sink) const;
  // One row as writeRowsJsonText reads it, borrowed from wherever the channels live.
  struct RowView {
    std::string_view title;
    std::string_view url;
    std::optional<std::string_view> group;
  };
  // One row's object as writeRowsJsonText writes it, at the end of `out`. Throws
  // platform::JsonEncodingError when a text is not valid UTF-8 (part of the row may be written by then).
  static void appendRowJson(std::string& out, const RowView& row);
  // The same text for `rowCount` rows handed out by `rowAt`, without copying them into ChannelRows first.
  static void writeRowsJsonText(std::size_t rowCount, const std::function<RowView(std::size_t)>& rowAt, bool ok,
                                int64_t count, std::string_view summary,
                                const std::function<void(std::string_view)>& sink);
  std::string jsonText() const;
  // Throws platform::JsonDecodingError when a key is missing or of the wrong type.
  static PlaylistPayload fromJson(const nlohmann::json& value);

  friend bool operator==(const PlaylistPayload&, const PlaylistPayload&) = default;
};

}  // namespace strevio
