/*
 * Checks how a Bundle is worked out from the path of an executable: which folder layout surrounds
 * it, where its resources lie and what its Info.plist says. The tests lay out small folder trees
 * in a temporary directory, pass the executable's path to Bundle::forExecutable and compare the
 * accessors with resolved paths. Files must be written before their paths are resolved, since
 * fs::canonical throws for a path that does not exist.
 */
#include "Platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using strevio::test::TemporaryDirectory;

// CFBundleVersion is an integer while the other two values are strings, and the tests rely on both
// the kinds and the count of three.
constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key>
  <string>org.veyra.strevio</string>
  <key>CFBundleShortVersionString</key>
  <string>1.2.0</string>
  <key>CFBundleVersion</key>
  <integer>120</integer>
</dict>
</plist>
)";

// The temporary folder itself may sit behind a symbolic link; the bundle reports resolved paths.
std::string resolved(const std::string& path) { return fs::canonical(path).string(); }

class BundleTests : public testing::Test {
 protected:
  // <root>/Strevio.app/Contents/{MacOS/strevio, Info.plist, Resources/Localizable.strings}
  std::string makeBundle(const char* info = kInfoPlist) {
    executable_ = directory_.write("Strevio.app/Contents/MacOS/strevio", "#!/bin/sh\n");
    if (info) directory_.write("Strevio.app/Contents/Info.plist", info);
    directory_.write("Strevio.app/Contents/Resources/Localizable.strings", "\"a\" = \"b\";\n");
    return executable_;
  }

  TemporaryDirectory directory_;
  std::string executable_;
};

TEST_F(BundleTests, FindsTheContentsLayoutAroundTheExecutable) {
  Bundle bundle = Bundle::forExecutable(makeBundle());
  const std::string app = resolved(directory_.file("Strevio.app"));
  EXPECT_EQ(bundle.executablePath(), app + "/Contents/MacOS/strevio");
  EXPECT_EQ(bundle.bundlePath(), app);
  EXPECT_EQ(bundle.resourcesPath(), app + "/Contents/Resources");
  EXPECT_EQ(bundle.bundleIdentifier(), "org.veyra.strevio");
  EXPECT_EQ(bundle.stringValue("CFBundleShortVersionString"), "1.2.0");
  EXPECT_EQ(bundle.infoDictionary().size(), 3u);
}

// The stored 120 is an integer and is not turned into text: a value of another kind gives the same
// empty result as a missing key.
TEST_F(BundleTests, StringValueIsOnlyForStrings) {
  Bundle bundle = Bundle::forExecutable(makeBundle());
  EXPECT_EQ(bundle.stringValue("CFBundleVersion"), std::nullopt);
  EXPECT_EQ(bundle.stringValue("NSMissingKey"), std::nullopt);
}

TEST_F(BundleTests, PathForResourceFindsOnlyFilesInTheResourcesFolder) {
  Bundle bundle = Bundle::forExecutable(makeBundle());
  const std::string resources = resolved(directory_.file("Strevio.app/Contents/Resources"));
  // Name and extension are joined with a dot, and an empty extension adds none, so the first two
  // rows reach the same file. The last row spells Localizable.strings/../../Info.plist, which by
  // its text alone leads out of Resources to Contents/Info.plist, a file that exists, and still
  // must give nothing.
  const struct {
    const char* name;
    const char* extension;
    std::optional<std::string> expected;
  } rows[] = {
      {"Localizable", "strings", resources + "/Localizable.strings"},
      {"Localizable.strings", "", resources + "/Localizable.strings"},
      {"Missing", "strings", std::nullopt},
      {"Localizable", "json", std::nullopt},
      // Info.plist sits next to Resources/, not in it.
      {"../Info", "plist", std::nullopt},
      {"Info", "plist", std::nullopt},
      {"..", "", std::nullopt},
      {"", "strings", std::nullopt},
      {"Localizable", "strings/../../Info.plist", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " . " + row.extension);
    EXPECT_EQ(bundle.pathForResource(row.name, row.extension), row.expected);
  }
}

TEST_F(BundleTests, OutsideABundleThereIsNoInfoAndNoResources) {
  const std::string tool = directory_.write("bin/strevio", "#!/bin/sh\n");
  Bundle bundle = Bundle::forExecutable(tool);
  EXPECT_EQ(bundle.executablePath(), resolved(tool));
  // Without a layout the bundle falls back to the folder of the executable. A file named strevio
  // does lie there, but with no resources folder pathForResource has nowhere to look.
  EXPECT_EQ(bundle.bundlePath(), resolved(directory_.file("bin")));
  EXPECT_EQ(bundle.resourcesPath(), std::nullopt);
  EXPECT_TRUE(bundle.infoDictionary().empty());
  EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("strevio", ""), std::nullopt);
}

TEST_F(BundleTests, FindsTheInstalledLayoutFromTheExecutable) {
  // <prefix>/bin/strevio with <prefix>/share/strevio/{Info.plist, Localizations/de.json}, reached
  // through a symbolic link as from a folder on PATH.
  const std::string tool = directory_.write("prefix/bin/strevio", "#!/bin/sh\n");
  directory_.write("prefix/share/strevio/Info.plist", kInfoPlist);
  directory_.write("prefix/share/strevio/Localizations/de.json", "{}");
  // A file of that name above bin/ is not the tool's: only Contents/MacOS/ makes the bundle layout.
  directory_.write("prefix/Info.plist", "<plist><dict><key>CFBundleIdentifier</key><string>x</string></dict></plist>");
  const std::string link = directory_.file("strevio-on-path");
  fs::create_symlink(tool, link);
  const std::string share = resolved(directory_.file("prefix/share/strevio"));
  // The direct path and the link must give the same answers: the search starts from the resolved
  // file in prefix/bin, not from the folder that holds the link.
  for (const std::string& path : {tool, link}) {
    SCOPED_TRACE(path);
    Bundle bundle = Bundle::forExecutable(path);
    EXPECT_EQ(bundle.executablePath(), resolved(tool));
    EXPECT_EQ(bundle.bundlePath(), share);
    EXPECT_EQ(bundle.resourcesPath(), share);
    EXPECT_EQ(bundle.bundleIdentifier(), "org.veyra.strevio");
    EXPECT_EQ(bundle.stringValue("CFBundleShortVersionString"), "1.2.0");
    // A folder counts as a resource too, not only a plain file.
    EXPECT_EQ(bundle.pathForResource("Localizations", ""), share + "/Localizations");
    EXPECT_EQ(Bundle::installedResourcesPath(path), share);
    EXPECT_EQ(Bundle::bundleContentsPath(path), std::nullopt);
  }
  const std::string inBundle = makeBundle();
  EXPECT_EQ(Bundle::bundleContentsPath(inBundle), resolved(directory_.file("Strevio.app/Contents")));
}

TEST_F(BundleTests, TheInstalledLayoutIsNamedAfterTheExecutable) {
  // Another program's folder is not this one's, and an Info.plist beside the executable's folder
  // still marks the application-bundle layout first.
  const std::string other = directory_.write("prefix/bin/other", "");
  // The executable is called other, so this complete folder for strevio must be passed over.
  directory_.write("prefix/share/strevio/Info.plist", kInfoPlist);
  Bundle bundle = Bundle::forExecutable(other);
  EXPECT_EQ(bundle.bundlePath(), resolved(directory_.file("prefix/bin")));
  EXPECT_EQ(bundle.resourcesPath(), std::nullopt);

  const std::string tool = makeBundle();
  // From Contents/MacOS/strevio the installed layout would be Contents/share/strevio, so both
  // layouts now fit and their order of precedence decides.
  directory_.write("Strevio.app/Contents/share/strevio/Info.plist", "<plist><dict/></plist>");
  EXPECT_EQ(Bundle::forExecutable(tool).bundlePath(), resolved(directory_.file("Strevio.app")));
}

TEST_F(BundleTests, TheLayoutNeedsAnInfoPlistFile) {
  // The folders alone, or a folder named Info.plist, do not make a bundle.
  for (bool infoIsFolder : {false, true}) {
    TemporaryDirectory root;
    const std::string tool = root.write("Strevio.app/Contents/MacOS/strevio", "");
    if (infoIsFolder) fs::create_directories(root.file("Strevio.app/Contents/Info.plist"));
    Bundle bundle = Bundle::forExecutable(tool);
    EXPECT_EQ(bundle.bundlePath(), resolved(root.file("Strevio.app/Contents/MacOS")));
    EXPECT_EQ(bundle.resourcesPath(), std::nullopt);
  }
}

TEST_F(BundleTests, ADamagedInfoPlistStillMakesABundleWithoutInfo) {
  // The text breaks off inside a key. Finding the layout takes only the file's presence, so the
  // paths still hold while the dictionary stays empty.
  Bundle bundle = Bundle::forExecutable(makeBundle("<plist><dict><key>CFBundleIdentifier"));
  EXPECT_EQ(bundle.bundlePath(), resolved(directory_.file("Strevio.app")));
  EXPECT_TRUE(bundle.resourcesPath().has_value());
  EXPECT_TRUE(bundle.infoDictionary().empty());
  EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
}

TEST_F(BundleTests, SymbolicLinksToTheExecutableAreResolved) {
  makeBundle();
  // The link lies beside the .app folder, where no layout would be found if the path were not
  // resolved first.
  const std::string link = directory_.file("strevio-link");
  fs::create_symlink(executable_, link);
  Bundle bundle = Bundle::forExecutable(link);
  EXPECT_EQ(bundle.bundlePath(), resolved(directory_.file("Strevio.app")));
  EXPECT_EQ(bundle.bundleIdentifier(), "org.veyra.strevio");
}

TEST(MainBundleTests, IsTheBundleOfTheRunningExecutable) {
  const Bundle& bundle = Bundle::main();
  const std::string self = fs::canonical("/proc/self/exe").string();
  EXPECT_EQ(bundle.executablePath(), self);
  EXPECT_EQ(bundle.bundlePath(), Bundle::forExecutable(self).bundlePath());
  // Equal addresses show that main hands out one shared object instead of building a bundle on
  // each call.
  EXPECT_EQ(&bundle, &Bundle::main());
}

}  // namespace
}  // namespace platform
