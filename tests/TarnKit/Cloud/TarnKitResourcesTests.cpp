/*
 * Checks where the kit's resource bundle is looked for, using folder trees built in a temporary
 * directory. Each tree ends in an executable file from which a Bundle is made, and locate must
 * then find TarnKit_TarnKit.bundle beside a tool, in or around an app, or in an installed tool's
 * share folder. When several places apply, the order of the search decides, and a bundle that is
 * nowhere to be found gives an empty result.
 */
#include "TarnKit/Cloud/TarnKitResources.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::TemporaryDirectory;

// Lays out a minimal app: the property list, a Resources folder that exists because of its
// placeholder file, and the executable. The executable is written last, since its path is what
// forExecutable gets and the rest must already be in place by then.
platform::Bundle appBundle(const TemporaryDirectory& folder) {
  const platform::PlistDictionary info{{"CFBundleIdentifier", "com.veyra.demo"}};
  folder.write("Demo.app/Contents/Info.plist", platform::PropertyList::serialize(platform::PlistValue(info)));
  folder.write("Demo.app/Contents/Resources/placeholder", "");
  return platform::Bundle::forExecutable(folder.write("Demo.app/Contents/MacOS/demo", ""));
}

TEST(TarnKitResourcesTests, CommandLineToolFindsTheBundleBesideItsExecutable) {
  TemporaryDirectory folder;
  folder.write("tool/TarnKit_TarnKit.bundle/models.json", "{}");
  const platform::Bundle tool = platform::Bundle::forExecutable(folder.write("tool/strevio", ""));
  const auto found = TarnKitResources::locate(tool);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path(), folder.file("tool/TarnKit_TarnKit.bundle"));
  EXPECT_EQ(found->pathForResource("models", "json"), folder.file("tool/TarnKit_TarnKit.bundle/models.json"));
  // A resource that does not exist gives no path, so a caller need not check the file separately.
  EXPECT_EQ(found->pathForResource("missing", "json"), std::nullopt);
}

TEST(TarnKitResourcesTests, ResourcesFolderComesBeforeTheBundleFolder) {
  TemporaryDirectory folder;
  const platform::Bundle app = appBundle(folder);
  // With nothing in Contents/Resources, the bundle directly under Demo.app is found as the second
  // choice.
  folder.write("Demo.app/TarnKit_TarnKit.bundle/a.txt", "outer");
  auto found = TarnKitResources::locate(app);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path(), folder.file("Demo.app/TarnKit_TarnKit.bundle"));

  folder.write("Demo.app/Contents/Resources/TarnKit_TarnKit.bundle/a.txt", "inner");
  // The same app object is asked again and gives the new answer, so the earlier result must not be
  // cached.
  found = TarnKitResources::locate(app);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path(), folder.file("Demo.app/Contents/Resources/TarnKit_TarnKit.bundle"));
}

TEST(TarnKitResourcesTests, InstalledToolFindsTheBundleInItsShareFolder) {
  TemporaryDirectory folder;
  folder.write("prefix/share/strevio/TarnKit_TarnKit.bundle/models.json", "{}");
  const platform::Bundle tool = platform::Bundle::forExecutable(folder.write("prefix/bin/strevio", ""));
  // From prefix/bin/strevio the search goes to prefix/share/strevio. The comparison is with the
  // complete list, so adding another candidate for such a tool, even prefix/bin itself, fails
  // here.
  EXPECT_EQ(TarnKitResources::candidateFolders(tool), std::vector<std::string>{folder.file("prefix/share/strevio")});
  const auto found = TarnKitResources::locate(tool);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pathForResource("models", "json"),
            folder.file("prefix/share/strevio/TarnKit_TarnKit.bundle/models.json"));
}

TEST(TarnKitResourcesTests, MissingBundleIsReportedAsNotFound) {
  TemporaryDirectory folder;
  // A plain file of that name is no bundle.
  folder.write("tool/TarnKit_TarnKit.bundle", "");
  EXPECT_EQ(TarnKitResources::locate(platform::Bundle::forExecutable(folder.write("tool/strevio", ""))), std::nullopt);
  // The app lies in the same temporary folder, but its search must not wander out to the
  // neighbouring tool folder.
  EXPECT_EQ(TarnKitResources::locate(appBundle(folder)), std::nullopt);
  // The test executable ships without kit resources; asking must not stop the process.
  EXPECT_FALSE(TarnKitResources::module().has_value());
}

}  // namespace
}  // namespace tarn
