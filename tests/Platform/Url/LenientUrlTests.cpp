/*
 * Checks that text which is nearly a URL is repaired by percent-encoding the characters the strict
 * parser refuses, while valid text passes unchanged and a broken structure still gives nothing.
 */
#include "Platform/Url/LenientUrl.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LenientUrl, EncodesOnlyWhatCannotAppearInAUrl) {
  struct Row {
    const char* text;
    std::optional<std::string> expected;
  };
  // A percent sign stays when it starts a valid escape such as %20 and becomes %25 otherwise.
  // Square brackets are kept around an IPv6 host but encoded in a path, and only the first #
  // starts a fragment, so the second becomes %23.
  const Row rows[] = {
      {"http://h/a.ts", "http://h/a.ts"},
      {"http://h/My Channel.ts", "http://h/My%20Channel.ts"},
      {"http://h/a%20b.ts", "http://h/a%20b.ts"},
      {"http://h/100%.ts", "http://h/100%25.ts"},
      {"http://h/a.ts?x={1}|y", "http://h/a.ts?x=%7B1%7D%7Cy"},
      {"http://h/a[1].ts", "http://h/a%5B1%5D.ts"},
      {"http://[::1]:8080/a b", "http://[::1]:8080/a%20b"},
      {"http://h/a#b#c", "http://h/a#b%23c"},
      {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
      {"my show.ts", "my%20show.ts"},
      {"rtmp://h/live stream", "rtmp://h/live%20stream"},
      {"http://h:port/a b", std::nullopt},  // still malformed
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto url = LenientUrl::parse(row.text);
    EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, row.expected) << row.text;
  }
}

TEST(LenientUrl, ResolvesAgainstABase) {
  const Url base = Url::parse("https://example.com/lists/main.m3u").value();
  EXPECT_EQ(LenientUrl::parse("my show.ts", base)->absoluteString(), "https://example.com/lists/my%20show.ts");
  EXPECT_EQ(LenientUrl::parse("../a.ts", base)->absoluteString(), "https://example.com/a.ts");
  EXPECT_EQ(LenientUrl::encodingInvalidCharacters("a.ts"), "a.ts");
}

}  // namespace
}  // namespace platform
