#pragma once
// The one byte range a segment request may ask for. Anything the server cannot honour is no range,
// so the whole file is sent: the server never answers 416.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace strevio {

struct LocalHLSByteRange {
  // Inclusive offsets, 0 <= start <= end < file size.
  int64_t start = 0;
  int64_t end = 0;

  int64_t length() const { return end - start + 1; }

  // From the request's lines (the request line first, which is skipped): the first "Range:" line in
  // any letter case decides; only the first range of a list is honoured; suffix ("-100") and open
  // ("900-") forms; an end past the file is cut to the last byte.
  static std::optional<LocalHLSByteRange> parseRangeHeader(const std::vector<std::string_view>& lines,
                                                           int64_t totalSize);

  friend bool operator==(const LocalHLSByteRange&, const LocalHLSByteRange&) = default;
};

}  // namespace strevio
