/*
 * Checks the permission helpers: settings links, the reading of code requirement texts, the
 * sorting of paths into protected folders, and the decision whether a recursive scan may enter a
 * folder. The grant for full disk access feeds that decision and switches the skipping off. The
 * accessibility and screen recording probes are state shared by the whole process, so the test
 * that replaces them has to put the defaults back. The last two tests cover the ledger that lets a
 * prompt be claimed once, and the autostart entry, whose file is the record of whether launching
 * at login is on.
 */
#include "TarnKit/System/TarnPermissionCenter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "TarnKit/System/TarnLaunchAtLogin.h"
#include "TarnKit/System/TarnPermissionPromptLedger.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using Category = TarnProtectedFolderCategory;
namespace Center = TarnPermissionCenter;

// Nothing here creates this folder, so the expected results follow from the text of the paths and
// not from what is on disk.
const std::string home = "/Users/ada";

TEST(TarnSystemPermissionKind, RawValuesAnchorsAndLinks) {
  // Adding or removing a kind changes this count. The loop below runs over allCases, so it covers
  // a new kind without being edited.
  ASSERT_EQ(TarnSystemPermissionKinds::allCases.size(), 9u);
  EXPECT_EQ(TarnSystemPermissionKinds::rawValue(TarnSystemPermissionKind::screenRecording), "screenRecording");
  EXPECT_EQ(TarnSystemPermissionKinds::settingsAnchor(TarnSystemPermissionKind::localNetwork), "Privacy_LocalNetwork");
  EXPECT_EQ(TarnSystemPermissionKinds::settingsURL(TarnSystemPermissionKind::accessibility)->absoluteString(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
  // Each kind must survive the trip to its raw value and back, and must have a settings link,
  // since callers can ask for one for any kind.
  for (TarnSystemPermissionKind kind : TarnSystemPermissionKinds::allCases) {
    EXPECT_EQ(TarnSystemPermissionKinds::fromRawValue(TarnSystemPermissionKinds::rawValue(kind)), kind);
    EXPECT_TRUE(TarnSystemPermissionKinds::settingsURL(kind));
  }
  // Raw values are matched as written, and a spelling that is not known gives an empty optional.
  EXPECT_FALSE(TarnSystemPermissionKinds::fromRawValue("Camera"));
}

TEST(TarnPermissionCenter, RequirementTexts) {
  // The surrounding blanks are trimmed and the words "certificate leaf" are recognised in capitals
  // too, but the stored text keeps its own case.
  const auto leaf = Center::classifyCodeRequirement("  identifier x and CERTIFICATE LEAF = H\"ab\"\n");
  EXPECT_EQ(leaf, TarnCodeSignatureStatus::stableCertificate("identifier x and CERTIFICATE LEAF = H\"ab\""));
  EXPECT_TRUE(leaf.isStableForTCC());
  EXPECT_EQ(leaf.requirementSummary(), "identifier x and CERTIFICATE LEAF = H\"ab\"");
  // An Apple anchor is enough for a stable certificate, even with no leaf named.
  EXPECT_EQ(Center::classifyCodeRequirement("anchor apple generic").kind(),
            TarnCodeSignatureStatus::Kind::stableCertificate);
  // A cdhash names one exact build, so a permission tied to it does not carry over to the next
  // build. That is why this status is not stable for TCC.
  EXPECT_EQ(Center::classifyCodeRequirement("cdhash H\"12\""), TarnCodeSignatureStatus::adHocCDHash("cdhash H\"12\""));
  EXPECT_FALSE(Center::classifyCodeRequirement("cdhash H\"12\"").isStableForTCC());
  EXPECT_EQ(Center::classifyCodeRequirement(" \n\t"), TarnCodeSignatureStatus::unknown());
  // An identifier alone says nothing about a certificate or a hash, so it is unknown, just like
  // blank text.
  EXPECT_EQ(Center::classifyCodeRequirement("identifier x"), TarnCodeSignatureStatus::unknown());
  EXPECT_EQ(TarnCodeSignatureStatus::unsignedCode().requirementSummary(), "unsigned");
  EXPECT_EQ(TarnCodeSignatureStatus::unknown().requirementSummary(), "unknown");
  // Asking about a file on disk gives unknown and not unsigned, so callers must treat the two as
  // different answers.
  EXPECT_EQ(Center::codeSignatureStatus(platform::Url::fileURL("/usr/bin/true")), TarnCodeSignatureStatus::unknown());
}

TEST(TarnPermissionCenter, ProtectedFolders) {
  struct Case {
    std::string path;
    // Empty means that the path is in no protected folder.
    std::optional<Category> expected;
  };
  // Library bundles are recognised by extension in any case, at any depth and outside the home
  // folder too. The other folders count only below the given home and only as whole components:
  // "Desktop Old" and "Mailboxes" do not match Desktop and Mail. Paths are tidied first, so
  // "x/../Documents" is Documents.
  const Case cases[] = {
      {"/Users/ada/Pictures/Trip.PhotosLibrary", Category::photosLibrary},
      {"/Users/ada/Pictures/Trip.photoslibrary/database/x.db", Category::photosLibrary},
      {"/Volumes/M/Music.musiclibrary", Category::mediaLibrary},
      {"/Users/ada/Movies/TV.tvlibrary/a", Category::mediaLibrary},
      {"/Users/ada/Desktop", Category::desktop},
      {"/Users/ada/Desktop/a/b/c.txt", Category::desktop},
      {"/Users/ada/Desktop Old", std::nullopt},
      {"/Users/ada/Documents/", Category::documents},
      {"~/Downloads/x", Category::downloads},
      {"/Users/ada/Library", std::nullopt},
      {"/Users/ada/Library/Application Support/AddressBook", Category::libraryAppData},
      {"/Users/ada/Library/Application Support/AddressBook/Sources/x", Category::libraryAppData},
      {"/Users/ada/Library/Application Support/Other", std::nullopt},
      {"/Users/ada/Library/Mail", Category::libraryAppData},
      {"/Users/ada/Library/Mailboxes", std::nullopt},
      {"/Users/ada/x/../Documents", Category::documents},
      {"/Users/bob/Desktop", std::nullopt},
  };
  // HOME is set to the same folder as the home argument, so the row that starts with ~ means the
  // same path whichever of the two is used to expand it.
  strevio::test::ScopedHome scoped;
  ::setenv("HOME", home.c_str(), 1);
  // Home is passed with a trailing slash, which must make no difference to the matching.
  for (const Case& c : cases) EXPECT_EQ(Center::classifyProtectedFolder(c.path, home + "/"), c.expected) << c.path;
}

TEST(TarnPermissionCenter, RecursiveScansSkipWhatWouldPrompt) {
  struct Case {
    std::string root;
    std::string path;
    bool skip;
  };
  // The answer depends on the root as much as on the path. Library/Mail is skipped in a scan of
  // Library, entered when it is the root itself, and not skipped when the root is Mail/V9 inside
  // it. Likewise only the home folder's own Desktop is guarded: Documents/Desktop is entered.
  const Case cases[] = {
      // Rooted at the home folder.
      {"/Users/ada", "/Users/ada/Desktop", true},
      {"/Users/ada", "/Users/ada/Documents", true},
      {"/Users/ada", "/Users/ada/Downloads", true},
      {"/Users/ada", "/Users/ada/.Trash", true},
      {"/Users/ada", "/Users/ada/Library", true},
      {"/Users/ada", "/Users/ada/Pictures/P.photoslibrary", true},
      {"/Users/ada", "/Users/ada/Music/M.MusicLibrary", true},
      {"/Users/ada", "/Users/ada/Movies/T.tvlibrary", true},
      {"/Users/ada", "/Users/ada/Projects", false},
      // Rooted at Documents: everything inside but the libraries.
      {"/Users/ada/Documents", "/Users/ada/Documents", false},
      {"/Users/ada/Documents", "/Users/ada/Documents/Desktop", false},
      {"/Users/ada/Documents", "/Users/ada/Documents/a/b", false},
      {"/Users/ada/Documents", "/Users/ada/Documents/P.photoslibrary", true},
      // Rooted at Library: the trap folders only.
      {"/Users/ada/Library", "/Users/ada/Library/Mail", true},
      {"/Users/ada/Library", "/Users/ada/Library/Application Support/AddressBook", true},
      {"/Users/ada/Library", "/Users/ada/Library/Fonts", false},
      {"/Users/ada/Library/Mail", "/Users/ada/Library/Mail", false},
      {"/Users/ada/Library/Mail", "/Users/ada/Library/Mail/V9", false},
      // An ancestor of the root is never skipped.
      {"/Users/ada/Library/Mail/V9", "/Users/ada/Library/Mail", false},
      {"/Users/ada/Desktop/x", "/Users/ada/Desktop", false},
      // Rooted above the home folder, the file-system root included.
      {"/Users", "/Users/ada/Desktop", true},
      {"/", "/Users/ada/Desktop", true},
      {"/", "/Users/ada/.Trash", true},
      {"/", "/Users/ada/Library", true},
      {"/", "/Users/ada/Projects", false},
      // Home given with a trailing slash is the same folder.
      {"/Users/ada/", "/Users/ada/Downloads/", true},
  };
  for (const Case& c : cases) {
    // The third argument says whether full disk access is granted; without it the rules of the
    // table apply.
    EXPECT_EQ(Center::shouldSkipSubdirectoryToAvoidTCCPrompts(c.path, c.root, false, home + "/"), c.skip)
        << c.root << " -> " << c.path;
    // With the grant nothing would prompt, so every row gives false, even those marked to be
    // skipped.
    EXPECT_FALSE(Center::shouldSkipSubdirectoryToAvoidTCCPrompts(c.path, c.root, true, home)) << c.path;
  }
}

TEST(TarnPermissionCenter, FullDiskAccessIsGrantedSoAHomeScanEntersEveryFolder) {
  // A home without any of the other system's guarded files: the grant does not hang on them.
  strevio::test::TemporaryDirectory home;
  // The answer must be the same with and without the system probe.
  for (const bool systemProbe : {false, true}) {
    const bool granted = Center::isFullDiskAccessGranted(home.path(), systemProbe);
    EXPECT_TRUE(granted);
    for (const char* folder : {"/Desktop", "/Documents", "/Downloads", "/Library"}) {
      // The table above skips these four folders in a home scan without the grant, so this passes
      // only because the granted value is handed on.
      EXPECT_FALSE(
          Center::shouldSkipSubdirectoryToAvoidTCCPrompts(home.path() + folder, home.path(), granted, home.path()))
          << folder;
    }
  }
}

TEST(TarnPermissionCenter, ProbesDefaultToGrantedAndCanBeReplaced) {
  EXPECT_TRUE(Center::isAccessibilityGranted(false));
  EXPECT_TRUE(Center::isScreenRecordingGranted());
  std::vector<bool> prompts;
  // The probe refers to a local of this test, so it must be removed before the test returns.
  Center::replaceAccessibilityProbe([&](bool prompt) {
    prompts.push_back(prompt);
    return false;
  });
  Center::replaceScreenRecordingProbe([] { return false; });
  EXPECT_FALSE(Center::isAccessibilityGranted(true));
  EXPECT_FALSE(Center::isScreenRecordingGranted());
  // One call reached the probe, carrying the caller's prompt flag; the screen recording query did
  // not touch it.
  EXPECT_EQ(prompts, std::vector<bool>{true});
  // A null probe brings back the default, which grants. Without this the refusing probes would
  // stay in force for later tests in the process.
  Center::replaceAccessibilityProbe(nullptr);
  Center::replaceScreenRecordingProbe(nullptr);
  EXPECT_TRUE(Center::isAccessibilityGranted(true));
  // Nothing is asserted about the outcome; the call only has to return without throwing.
  Center::openSystemSettings(TarnSystemPermissionKind::camera);
}

TEST(TarnPermissionPromptLedger, OneClaimWinsAcrossThreads) {
  // The test keeps its own reference to the store, so it can compare what the ledger wrote with
  // what the ledger reports.
  auto defaults = platform::UserDefaults::inMemory();
  TarnPermissionPromptLedger ledger("prompts", defaults);
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // Looking for an earlier prompt and recording the new one must be a single step. If they
      // were separate, two threads could both find the key unused and both win.
      if (ledger.claimOneTimePrompt("screen", platform::Date(100))) ++wins;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wins.load(), 1);
  EXPECT_TRUE(ledger.hasPrompted("screen"));
  EXPECT_FALSE(ledger.claimOneTimePrompt("screen", platform::Date(200)));
  // The winner's date is still stored: the refused claim with 200 did not overwrite 100.
  EXPECT_EQ(*defaults->dictionary("prompts")->at("screen").get<double>(), 100);

  // Marking differs from claiming: it replaces the date whether or not there was one, so 100
  // becomes 300.
  ledger.markPrompted("screen", platform::Date(300));
  EXPECT_EQ(*defaults->dictionary("prompts")->at("screen").get<double>(), 300);
  ledger.reset("screen");
  EXPECT_TRUE(ledger.claimOneTimePrompt("screen", platform::Date(400)));
  // Resetting one key makes that key claimable again; resetting everything removes the stored
  // value itself, not just its entries.
  ledger.resetAll();
  EXPECT_FALSE(defaults->contains("prompts"));
  EXPECT_TRUE(ledger.claimOneTimePrompt("screen", platform::Date(500)));

  // An entry that is not a number makes the whole value read as empty.
  defaults->set("prompts", platform::PlistDictionary{{"a", 1.5}, {"b", "yes"}});
  // The entry for a is a good number, 1.5, yet it counts as not prompted because its neighbour b
  // is a string.
  EXPECT_FALSE(ledger.hasPrompted("a"));
}

TEST(TarnLaunchAtLogin, TheAutostartEntryRoundTrips) {
  strevio::test::ScopedHome scoped;
  const auto path = TarnLaunchAtLogin::autostartEntryPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(platform::FilePaths::deletingLastComponent(*path), platform::FilePaths::configHome() + "/autostart");
  // No entry has been written yet, and a missing file means off.
  EXPECT_FALSE(TarnLaunchAtLogin::isEnabled());
  ASSERT_TRUE(TarnLaunchAtLogin::setEnabled(true));
  EXPECT_TRUE(TarnLaunchAtLogin::isEnabled());
  const std::string text = platform::FileIO::readFile(*path);
  // The build folder's path needs no quotes, so it has none.
  EXPECT_NE(text.find("Exec=" + platform::Bundle::main().executablePath() + "\n"), std::string::npos) << text;
  // A desktop that hides the entry turns the item off.
  platform::FileIO::writeFileAtomically(*path, text + "Hidden=true\n");
  // The file is still there, so the state must come from reading its content and not from its
  // existence alone.
  EXPECT_FALSE(TarnLaunchAtLogin::isEnabled());
  // Turning the item off deletes the entry, including one that was already hidden.
  EXPECT_TRUE(TarnLaunchAtLogin::setEnabled(false));
  EXPECT_FALSE(platform::FileIO::exists(*path));
  // Turning it off with no entry left is a success too, so callers need not check the state first.
  EXPECT_TRUE(TarnLaunchAtLogin::setEnabled(false));
}

}  // namespace
}  // namespace tarn
