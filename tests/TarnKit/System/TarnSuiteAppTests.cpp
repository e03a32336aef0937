/*
 * Checks the table of suite applications and what is built on it: conversion to and from text and
 * JSON, finding an installed bundle, recognising a running application, and launching. The install
 * tests share a temporary home with one folder for system applications and one for the user's, so
 * results do not depend on what the machine has installed. Running and launching go through a
 * workspace object: a fake that records requests, or, in the last test, one that sees a real child
 * process. Launching tries a running copy first and an installed one second.
 */
#include "TarnKit/System/TarnSuiteApp.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Workspace/FakeApplicationWorkspace.h"
#include "Platform/Workspace/ProcApplicationWorkspace.h"
#include "tests/Support/TestSupport.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable, which posix_spawn is given below.
extern char** environ;

namespace tarn {
namespace {

namespace fs = std::filesystem;
using platform::FakeApplicationWorkspace;
using platform::RunningApplication;

// Identifier and name are optional because a process may lack either, and the matching rows need
// every combination.
RunningApplication running(pid_t pid, std::optional<std::string> identifier, std::optional<std::string> name) {
  RunningApplication application;
  application.processIdentifier = pid;
  application.bundleIdentifier = std::move(identifier);
  application.localizedName = std::move(name);
  return application;
}

TEST(TarnSuiteAppTests, TheTableHoldsFiftyThreeApplicationsInOrder) {
  ASSERT_EQ(TarnSuiteApps::allCases.size(), 53u);
  EXPECT_EQ(TarnSuiteApps::allCases.front(), TarnSuiteApp::quarnel);
  EXPECT_EQ(TarnSuiteApps::allCases.back(), TarnSuiteApp::brevane);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < TarnSuiteApps::allCases.size(); ++i) {
    const TarnSuiteApp app = TarnSuiteApps::allCases[i];
    // The number of each enumerator is its index in allCases, so a new or moved application must
    // take the same place in both.
    EXPECT_EQ(static_cast<std::size_t>(app), i);
    EXPECT_EQ(TarnSuiteApps::fromRawValue(TarnSuiteApps::rawValue(app)), app);
    EXPECT_EQ(TarnSuiteApps::id(app), TarnSuiteApps::rawValue(app));
    names.insert(TarnSuiteApps::rawValue(app));
  }
  // The set drops duplicates, so 53 entries mean that no two applications share a raw value.
  // Otherwise fromRawValue could not lead back to each of them.
  EXPECT_EQ(names.size(), 53u);
}

TEST(TarnSuiteAppTests, NamesIdentifiersAndSymbols) {
  struct Row {
    TarnSuiteApp app;
    std::string_view rawValue;
    std::string bundleIdentifier;
    std::string_view symbolName;
  };
  // In these rows the bundle identifier is com.veyra. followed by the raw value in small letters.
  // Sarvel and Brevane have the same symbol, so a symbol cannot serve as a key.
  const std::vector<Row> rows = {
      {TarnSuiteApp::quarnel, "Quarnel", "com.veyra.quarnel", "xmark.octagon.fill"},
      {TarnSuiteApp::norvik, "Norvik", "com.veyra.norvik", "memorychip.fill"},
      {TarnSuiteApp::strevio, "Strevio", "com.veyra.strevio", "play.rectangle.on.rectangle.fill"},
      {TarnSuiteApp::zandric, "Zandric", "com.veyra.zandric", "slider.horizontal.3"},
      {TarnSuiteApp::raddick, "Raddick", "com.veyra.raddick", "stethoscope"},
      {TarnSuiteApp::sarvel, "Sarvel", "com.veyra.sarvel", "checkmark.shield.fill"},
      {TarnSuiteApp::brevane, "Brevane", "com.veyra.brevane", "checkmark.shield.fill"},
      {TarnSuiteApp::bristane, "Bristane", "com.veyra.bristane", "envelope.badge.shield.half.filled.fill"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rawValue);
    EXPECT_EQ(TarnSuiteApps::rawValue(row.app), row.rawValue);
    EXPECT_EQ(TarnSuiteApps::bundleIdentifier(row.app), row.bundleIdentifier);
    EXPECT_EQ(TarnSuiteApps::symbolName(row.app), row.symbolName);
  }
}

TEST(TarnSuiteAppTests, RawValuesMatchExactly) {
  EXPECT_EQ(TarnSuiteApps::fromRawValue("Norvik"), TarnSuiteApp::norvik);
  // Lookup by raw value neither folds case nor trims, unlike the matching of running applications,
  // which does ignore case.
  for (const char* text : {"norvik", "NORVIK", " Norvik", "Norvik ", "", "Veyra"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(TarnSuiteApps::fromRawValue(text).has_value());
  }
}

TEST(TarnSuiteAppTests, JsonIsTheDisplayName) {
  EXPECT_EQ(TarnSuiteApps::toJson(TarnSuiteApp::strevio), nlohmann::json("Strevio"));
  EXPECT_EQ(TarnSuiteApps::fromJson(nlohmann::json("Quarnel")), TarnSuiteApp::quarnel);
  // Only a bare string with the exact name decodes. An array holding a valid name is refused too,
  // and the refusal is an exception rather than the empty optional of fromRawValue.
  for (const nlohmann::json& bad :
       {nlohmann::json("quarnel"), nlohmann::json(1), nlohmann::json(nullptr), nlohmann::json::array({"Quarnel"})}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_THROW(TarnSuiteApps::fromJson(bad), platform::JsonDecodingError);
  }
}

TEST(TarnSuiteAppTests, HashesByDisplayName) {
  std::unordered_set<TarnSuiteApp> apps(TarnSuiteApps::allCases.begin(), TarnSuiteApps::allCases.end());
  EXPECT_EQ(apps.size(), 53u);
  // The hash is that of the text, not of the enumerator's number, so reordering the table leaves
  // it unchanged.
  EXPECT_EQ(std::hash<TarnSuiteApp>{}(TarnSuiteApp::norvik), std::hash<std::string_view>{}("Norvik"));
}

class TarnSuiteAppInstallTests : public ::testing::Test {
 protected:
  // This must stay the first member: the initialisers of system and user read its root path.
  strevio::test::ScopedHome home;
  std::string system = home.root().path() + "/SystemApplications";
  std::string user = home.root().path() + "/home/Applications";
  void SetUp() override {
    fs::create_directories(system);
    fs::create_directories(user);
  }
};

TEST_F(TarnSuiteAppInstallTests, PrefersTheHomeFolderCopy) {
  // ScopedHome points HOME at <root>/home.
  ASSERT_EQ(platform::FilePaths::homeDirectory() + "/Applications", user);
  // The system folder is passed in, while the user folder is derived from HOME. The test goes from
  // no copy, to a system copy, to both, so the last lookup proves which folder wins.
  EXPECT_FALSE(TarnSuiteApps::installedURL(TarnSuiteApp::norvik, system).has_value());
  EXPECT_FALSE(TarnSuiteApps::isInstalled(TarnSuiteApp::norvik, system));

  fs::create_directories(system + "/Norvik.app");
  ASSERT_TRUE(TarnSuiteApps::installedURL(TarnSuiteApp::norvik, system).has_value());
  EXPECT_EQ(TarnSuiteApps::installedURL(TarnSuiteApp::norvik, system)->path(), system + "/Norvik.app");

  fs::create_directories(user + "/Norvik.app");
  EXPECT_EQ(TarnSuiteApps::installedURL(TarnSuiteApp::norvik, system)->path(), user + "/Norvik.app");
  EXPECT_TRUE(TarnSuiteApps::isInstalled(TarnSuiteApp::norvik, system));
}

TEST_F(TarnSuiteAppInstallTests, AFileOfTheBundleNameCountsButAnotherCaseDoesNot) {
  // The unnamed stream is closed at the end of this statement, so the file exists before the
  // lookup. A plain file is enough, as the lookup does not ask for a directory.
  std::ofstream(system + "/Pardane.app") << "x";
  EXPECT_EQ(TarnSuiteApps::installedURL(TarnSuiteApp::pardane, system)->path(), system + "/Pardane.app");
  fs::create_directories(user + "/quarnel.app");
  EXPECT_FALSE(TarnSuiteApps::isInstalled(TarnSuiteApp::quarnel, system));
}

TEST(TarnSuiteAppRunningTests, MatchesByIdentifierThenByNameIgnoringCase) {
  struct Row {
    std::optional<std::string> identifier;
    std::optional<std::string> name;
    bool matches;
  };
  // The identifier or the name must be equal as a whole, apart from case. The norvik2 row rules
  // out a match on the beginning only.
  const std::vector<Row> rows = {
      {"com.veyra.norvik", std::nullopt, true},
      {"COM.VEYRA.NORVIK", std::nullopt, true},
      {std::nullopt, "norvik", true},
      {"com.other.app", "Norvik", true},  // the name test follows a failed identifier test
      {"com.veyra.norvik2", "Norvik2", false},
      {" com.veyra.norvik", " Norvik", false},  // no trimming
      {std::nullopt, std::nullopt, false},
      {"com.veyra.pardane", "Pardane", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.identifier.value_or("-") + " / " + row.name.value_or("-"));
    const auto application = running(10, row.identifier, row.name);
    EXPECT_EQ(TarnSuiteApps::matches(TarnSuiteApp::norvik, application), row.matches);
    FakeApplicationWorkspace workspace;
    // Another application comes first in the list, so isRunning has to look past it and cannot be
    // satisfied by a list that is merely not empty.
    workspace.setRunningApplications({running(5, "com.veyra.pardane", "Pardane"), application});
    EXPECT_EQ(TarnSuiteApps::isRunning(TarnSuiteApp::norvik, workspace), row.matches);
  }
}

TEST_F(TarnSuiteAppInstallTests, LaunchActivatesTheFirstRunningCopyOnlyAndSaysWhetherItCould) {
  // An installed copy is provided so that opening would be possible; the empty list of open
  // requests below then shows that launch chose not to.
  fs::create_directories(user + "/Norvik.app");
  // Both records match Norvik, the second by name alone, so only their order in the list decides
  // which is activated.
  const auto first = running(11, "com.veyra.norvik", "Norvik");
  const auto second = running(12, std::nullopt, "NORVIK");
  for (const bool activated : {true, false}) {
    FakeApplicationWorkspace workspace;
    workspace.setRunningApplications({running(3, "com.veyra.pardane", "Pardane"), first, second});
    workspace.setActivationResult(activated);
    EXPECT_EQ(TarnSuiteApps::launch(TarnSuiteApp::norvik, workspace, system), activated);
    EXPECT_EQ(workspace.activations(), std::vector<RunningApplication>{first});
    // Never a second copy, even when the running one could not be asked.
    EXPECT_TRUE(workspace.openRequests().empty());
  }
}

TEST_F(TarnSuiteAppInstallTests, LaunchOpensTheInstalledCopyActivatingIt) {
  fs::create_directories(system + "/Sandrik.app");
  FakeApplicationWorkspace workspace;
  workspace.setRunningApplications({running(3, "com.veyra.pardane", "Pardane")});
  // The start is not awaited: a failing open still reports true.
  workspace.setOpenResult(false);
  EXPECT_TRUE(TarnSuiteApps::launch(TarnSuiteApp::sandrik, workspace, system));
  const std::vector<FakeApplicationWorkspace::OpenRequest> expected = {{system + "/Sandrik.app", true}};
  EXPECT_EQ(workspace.openRequests(), expected);
  EXPECT_TRUE(workspace.activations().empty());
}

TEST_F(TarnSuiteAppInstallTests, LaunchOfAnApplicationNeitherRunningNorInstalledFails) {
  // The fake has no running applications and neither folder holds the bundle, so launch has
  // nothing to activate or open and returns false without making a request.
  FakeApplicationWorkspace workspace;
  EXPECT_FALSE(TarnSuiteApps::launch(TarnSuiteApp::tolvern, workspace, system));
  EXPECT_TRUE(workspace.openRequests().empty());
  EXPECT_TRUE(workspace.activations().empty());
}

TEST(TarnSuiteAppRunningTests, TheLinuxWorkspaceSeesABundleProcessAsRunning) {
  std::string sleep;
  for (const char* candidate : {"/usr/bin/sleep", "/bin/sleep"}) {
    // When both paths can be executed, the later one, /bin/sleep, is kept; either would do.
    if (::access(candidate, X_OK) == 0) sleep = candidate;
  }
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  strevio::test::TemporaryDirectory folder;
  const std::string macOS = folder.path() + "/Quinvale.app/Contents/MacOS";
  fs::create_directories(macOS);
  // The identifier has its last part in capitals, so the match must ignore case here too. The
  // program is called qv, so its file name cannot be what matches.
  std::ofstream(folder.path() + "/Quinvale.app/Contents/Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.veyra.QUINVALE</string></dict></plist>
)";
  // The program is copied because the process must run from a path inside the bundle; started from
  // its usual place, sleep would belong to no bundle.
  fs::copy_file(sleep, macOS + "/qv");
  fs::permissions(macOS + "/qv", fs::perms::owner_all);
  const std::string program = macOS + "/qv";
  std::string name = program;
  std::string seconds = "60";
  // posix_spawn takes pointers to writable characters and a null at the end, so the arguments live
  // in named strings that outlast the call.
  std::vector<char*> argv = {name.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

  platform::ProcApplicationWorkspace workspace;
  // The child shows its new executable once it has run exec; bounded to two seconds.
  bool seen = false;
  // 200 attempts with 10 ms pauses already add up to two seconds of waiting; the deadline keeps
  // that bound when the scans themselves are slow.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int attempt = 0; attempt < 200 && !seen && std::chrono::steady_clock::now() < deadline; ++attempt) {
    seen = TarnSuiteApps::isRunning(TarnSuiteApp::quinvale, workspace);
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // These checks do not stop the test on failure, so the child is still killed and waited for;
  // otherwise it could run on for its 60 seconds.
  EXPECT_TRUE(seen);
  EXPECT_FALSE(TarnSuiteApps::isRunning(TarnSuiteApp::tindrel, workspace));
  ::kill(pid, SIGKILL);
  // Waiting collects the killed child, which would otherwise stay as a zombie until the test
  // program ends. The kill comes first so that the wait is short.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace tarn
