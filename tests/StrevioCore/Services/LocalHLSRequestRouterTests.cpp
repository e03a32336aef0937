#include "StrevioCore/Services/LocalHLSRequestRouter.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

TEST(LocalHLSRequestRouter, ConstantTimeEqualsIsPlainEquality) {
  struct Row {
    const char* given;
    const char* expected;
    bool equal;
  };
  const Row rows[] = {
      {"abc", "abc", true},
      {"abd", "abc", false},
      {"ab", "abc", false},
      {"abcd", "abc", false},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"ABC", "abc", false},
      {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", true},
      {"0123456789abcdef0123456789abcdee", "0123456789abcdef0123456789abcdef", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(LocalHLSRequestRouter::constantTimeEquals(row.given, row.expected), row.equal)
        << row.given << " / " << row.expected;
  }
}

TEST(LocalHLSRequestRouter, NothingOrNonUTF8ClosesWithoutAnswer) {
  int lookups = 0;
  auto lookup = [&](const std::string&) -> std::optional<LocalHLSSessionState> {
    ++lookups;
    return std::nullopt;
  };
  for (std::string_view request : {std::string_view(""), std::string_view("GET /\xC3 HTTP/1.1\r\n\r\n")}) {
    EXPECT_EQ(LocalHLSRequestRouter::route(request, "t", lookup).kind, LocalHLSRoute::Kind::closeWithoutAnswer);
  }
  EXPECT_EQ(lookups, 0);
}

}  // namespace
}  // namespace strevio
