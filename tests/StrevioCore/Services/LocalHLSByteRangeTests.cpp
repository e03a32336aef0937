/*
 * Checks how a Range header and a resource size become an inclusive pair of byte positions. Ranges
 * that reach past the end are cut to the last byte, and those that can't be met or read give no
 * value.
 */
#include "StrevioCore/Services/LocalHLSByteRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace strevio {
namespace {

// Places the header third, after a request line and an unrelated header, so the parser has to
// search for it.
std::optional<LocalHLSByteRange> parse(std::string_view header, int64_t size) {
  return LocalHLSByteRange::parseRangeHeader({"GET /x HTTP/1.1", "Host: h", header}, size);
}

// A leading minus asks for the last bytes: "-100" of 1000 gives 900 to 999, and "-5000" is cut to
// the whole resource. Empty pieces before the range are skipped. The rows at the int64 maximum
// guard the arithmetic against overflow, and a size of zero or less gives no range.
TEST(LocalHLSByteRange, Forms) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Row {
    const char* header;
    int64_t size;
    std::optional<LocalHLSByteRange> expected;
  };
  const Row rows[] = {
      {"Range: bytes=0-99", 1000, LocalHLSByteRange{0, 99}},
      {"Range: bytes=900-", 1000, LocalHLSByteRange{900, 999}},
      {"Range: bytes=-100", 1000, LocalHLSByteRange{900, 999}},
      {"Range: bytes=-5000", 1000, LocalHLSByteRange{0, 999}},
      {"Range: bytes=990-5000", 1000, LocalHLSByteRange{990, 999}},
      {"Range: bytes=,,3-4", 1000, LocalHLSByteRange{3, 4}},
      {"Range: bytes=+3-4", 1000, LocalHLSByteRange{3, 4}},
      {"Range:\tbytes=3-4\t", 1000, LocalHLSByteRange{3, 4}},
      {"Range: bytes=0-", 1, LocalHLSByteRange{0, 0}},
      {"Range: bytes=-1", kMax, LocalHLSByteRange{kMax - 1, kMax - 1}},
      {"Range: bytes=0-"
       "9223372036854775807",
       kMax, LocalHLSByteRange{0, kMax - 1}},
      {"Range: bytes=-9223372036854775807", 10, LocalHLSByteRange{0, 9}},
      {"Range: bytes=1000-", 1000, std::nullopt},
      {"Range: bytes=-1-5", 1000, std::nullopt},
      {"Range: bytes=5-2", 1000, std::nullopt},
      {"Range: bytes=0-1", 0, std::nullopt},
      {"Range: bytes=0-1", -5, std::nullopt},
      {"Range: bytes=", 1000, std::nullopt},
      {"Range: bytes=,", 1000, std::nullopt},
      {"Range: bytes 0-1", 1000, std::nullopt},
      {"Range: bytes=0x10-", 1000, std::nullopt},
      {"Range: bytes= 1-2", 1000, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(parse(row.header, row.size), row.expected) << row.header;
}

// The first line is never read as a header. A malformed first Range line ends the search, so the
// valid one after it is not used.
TEST(LocalHLSByteRange, OnlyTheFirstRangeLineAfterTheRequestLineCounts) {
  EXPECT_EQ(LocalHLSByteRange::parseRangeHeader({"Range: bytes=0-1"}, 100), std::nullopt);
  EXPECT_EQ(LocalHLSByteRange::parseRangeHeader({"GET", "Range: bytes=a", "Range: bytes=0-1"}, 100), std::nullopt);
  EXPECT_EQ(LocalHLSByteRange::parseRangeHeader({"GET", "rAnGe: BYTES=0-1", "Range: bytes=5-6"}, 100),
            (LocalHLSByteRange{0, 1}));
}

}  // namespace
}  // namespace strevio
