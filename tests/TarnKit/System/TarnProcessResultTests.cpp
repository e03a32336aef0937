#include "TarnKit/System/TarnProcessResult.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(TarnProcessResultTests, DecodesTheCapturedBytesAsUTF8) {
  const struct {
    std::string bytes;
    std::string text;
  } rows[] = {
      {"", ""},
      {"plain\n", "plain\n"},
      {"\xC3\xA7"
       "ay",
       "\xC3\xA7"
       "ay"},
      {"bad \xFF"
       " byte",
       "bad \xEF\xBF\xBD"
       " byte"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
  };
  for (const auto& row : rows) {
    const TarnProcessResult result{0, row.bytes, row.bytes};
    EXPECT_EQ(result.stdoutString(), row.text);
    EXPECT_EQ(result.stderrString(), row.text);
  }
}

}  // namespace
}  // namespace tarn
