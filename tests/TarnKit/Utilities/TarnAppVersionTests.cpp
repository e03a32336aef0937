/*
 * Checks how the version and build strings are read from a bundle's Info.plist, and how display
 * texts and a semantic version are derived from them. makeBundle lays out a small app folder on
 * disk, so the first test goes through real plist and bundle lookup. The second test needs no
 * bundle and starts from literal values.
 */
#include "TarnKit/Utilities/TarnAppVersion.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

// A bundle layout Contents/MacOS/<exe> with the given Info.plist entries.
platform::Bundle makeBundle(const strevio::test::TemporaryDirectory& folder, const platform::PlistDictionary& info) {
  folder.write("Demo.app/Contents/Info.plist", platform::PropertyList::serialize(platform::PlistValue(info)));
  // The plist must be on disk before the bundle is resolved from its executable's path; the
  // executable itself is an empty file.
  return platform::Bundle::forExecutable(folder.write("Demo.app/Contents/MacOS/demo", ""));
}

// Blank, absent and non-string values all count as missing. The leading space in the fallback "
// 9.9.9" must survive, which shows that trimming applies to plist values and not to fallbacks.
TEST(TarnAppVersionTests, ReadsTrimmedValuesWithFallbacks) {
  const struct {
    std::optional<platform::PlistValue> shortVersion;
    std::optional<platform::PlistValue> build;
    TarnAppVersion expected;
  } rows[] = {
      {platform::PlistValue(" 2.1.0\n"), platform::PlistValue("210"), {"2.1.0", "210"}},
      {platform::PlistValue(""), platform::PlistValue(" \t"), {" 9.9.9", "999"}},
      {std::nullopt, std::nullopt, {" 9.9.9", "999"}},
      {platform::PlistValue(int64_t{3}), platform::PlistValue(true), {" 9.9.9", "999"}},
  };
  for (const auto& row : rows) {
    strevio::test::TemporaryDirectory folder;
    platform::PlistDictionary info{{"CFBundleIdentifier", "com.veyra.demo"}};
    // An empty optional leaves the key out of the plist, a different case from a key with an empty
    // string.
    if (row.shortVersion) info["CFBundleShortVersionString"] = *row.shortVersion;
    if (row.build) info["CFBundleVersion"] = *row.build;
    EXPECT_EQ(TarnAppVersion::current(makeBundle(folder, info), " 9.9.9", "999"), row.expected);
  }
}

TEST(TarnAppVersionTests, DerivedTexts) {
  const TarnAppVersion version{"1.2.0", "120"};
  EXPECT_EQ(version.tag(), "v1.2.0");
  EXPECT_EQ(version.detailedDisplay(), "v1.2.0 (120)");
  EXPECT_EQ(version.semVer(), TarnSemVer(1, 2, 0));
  // Two components or a pre-release suffix yield no semantic version instead of a partly filled
  // one.
  EXPECT_EQ((TarnAppVersion{"1.2", "1"}.semVer()), std::nullopt);
  EXPECT_EQ((TarnAppVersion{"1.2.0-beta", "1"}.semVer()), std::nullopt);
}

}  // namespace
}  // namespace tarn
