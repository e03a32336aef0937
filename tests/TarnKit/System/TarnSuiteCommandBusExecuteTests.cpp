/*
 * Checks which route a command takes through the bus and what the sender is told about it. A
 * headless kind tries the target's command line tool first and then a running target; an interface
 * kind goes to a running target or, if allowed, starts an installed one. The fake workspace
 * decides what is running and records launches, the fake notification centre records posts, and
 * the temporary folder holds envelopes, bundles and tools. The tests therefore look at three
 * traces besides the result: the envelope file, the posts and the workspace requests.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"
#include "Platform/Workspace/FakeApplicationWorkspace.h"
#include "TarnKit/System/TarnSuiteCommandBus.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using K = TarnSuiteCommandKind;
using A = TarnSuiteApp;
using T = TarnSuiteCommandTransport;

// Starts with nothing running, installed or available as a tool; each test adds what its route
// needs. The bus keeps pointers to the centre and the workspace, so it is declared after them and
// destroyed before them.
class TarnSuiteCommandBusExecuteTest : public ::testing::Test {
 protected:
  // Sends the lookup of installed applications to the temporary folder, so the machine's own
  // applications play no part.
  TarnSuiteCommandBusExecuteTest() { bus.setApplicationEnvironment(&workspace, root.path() + "/Applications"); }

  // Gives the workspace a list with exactly this application in it, recognised by its bundle
  // identifier.
  void setRunning(A app) {
    platform::RunningApplication running;
    running.processIdentifier = 4321;
    running.bundleIdentifier = TarnSuiteApps::bundleIdentifier(app);
    workspace.setRunningApplications({running});
  }
  // An empty folder with the right name is enough to count as installed. The path is returned so
  // that a test can compare it with the launch request.
  std::string install(A app) {
    const std::string bundle = root.path() + "/Applications/" + std::string(TarnSuiteApps::rawValue(app)) + ".app";
    platform::FileIO::createDirectories(bundle);
    return bundle;
  }
  // Writes into the one folder that run() passes as extra tool folder, so the next command finds
  // it.
  std::string tool(const std::string& name, const std::string& body) {
    const std::string path = root.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // Addresses the command to the kind's own target, with no name and no payload, and allows a tool
  // ten seconds.
  TarnSuiteCommandResult run(K kind, bool launchIfNeeded = false, bool front = false,
                             std::optional<int32_t> pid = std::nullopt) {
    return bus.execute(kind, A::sandrik, TarnSuiteCommandKinds::targetApp(kind), pid, std::nullopt, std::nullopt,
                       launchIfNeeded, front, {root.path() + "/bin"}, 10);
  }
  bool hasEnvelope(A app) const { return platform::FileIO::exists(bus.envelopePath(app)); }
  // Counts only the posts under this application's own name.
  size_t posts(A app) const {
    size_t n = 0;
    for (const auto& post : center.posted()) n += post.name == TarnSuiteCommandBus::notificationName(app);
    return n;
  }

  strevio::test::ScopedHome home;
  strevio::test::TemporaryDirectory root;
  platform::FakeDistributedNotificationCenter center;
  platform::FakeApplicationWorkspace workspace;
  TarnSuiteCommandBus bus{root.path(), &center};
};

// The check comes before any routing: it applies although this kind takes no pid on its command
// line, and although launching is allowed. Not even the commands folder is created. The value 1 is
// the edge, the highest pid refused.
TEST_F(TarnSuiteCommandBusExecuteTest, AnInvalidProcessIdentifierIsRefusedAtOnce) {
  for (const int32_t pid : {1, 0, -7}) {
    const auto result = run(K::quarnelAllFrozen, true, false, pid);
    EXPECT_EQ(result, (TarnSuiteCommandResult{false, 2, "", "Invalid target PID.", T::unavailable(),
                                              "Invalid target process ID."}));
  }
  EXPECT_FALSE(platform::FileIO::exists(bus.commandsDirectory()));
}

// Goes through the three outcomes in order, adding first a running target and then a tool, so each
// step shows what takes precedence over the one before.
TEST_F(TarnSuiteCommandBusExecuteTest, HeadlessKindsUseTheToolThenTheRunningTarget) {
  // Not running, no tool.
  EXPECT_EQ(run(K::quarnelAllFrozen, true),
            (TarnSuiteCommandResult{false, 127, "", "Quarnel CLI is unavailable and Quarnel is not running.",
                                    T::unavailable(), "Quarnel CLI not found and app is not running in background."}));
  EXPECT_FALSE(hasEnvelope(A::quarnel));
  // Running, no tool: an envelope and a notification.
  setRunning(A::quarnel);
  EXPECT_EQ(run(K::quarnelAllFrozen),
            (TarnSuiteCommandResult{true, 0, "", "", T::liveDaemonSilentIPC(),
                                    "Sent quarnelAllFrozen silently to running Quarnel."}));
  EXPECT_TRUE(hasEnvelope(A::quarnel));
  EXPECT_EQ(posts(A::quarnel), 1u);
  // Takes the envelope away, so that the check for none further down speaks for the tool run
  // alone.
  ASSERT_TRUE(bus.consumePendingCommand(A::quarnel, platform::Date::now(), 25));
  // With a tool, its result whatever its status, and no envelope.
  tool("quarnel-cli", "echo 'none frozen'; exit 4");
  // Exit code 4 is handed back as it is. A failing tool is not followed by an envelope, which
  // could carry out the same command twice.
  const auto ran = run(K::quarnelAllFrozen);
  EXPECT_EQ(ran.transport, T::cli("quarnel-cli"));
  EXPECT_EQ(ran.exitCode, 4);
  EXPECT_FALSE(hasEnvelope(A::quarnel));
  // Although the first call allowed launching, a headless kind never opened the application.
  EXPECT_TRUE(workspace.openRequests().empty());
}

// The tool is present, the application is installed and launching is allowed, yet the result is
// 127. Only a target that is already running can take this kind.
TEST_F(TarnSuiteCommandBusExecuteTest, AHeadlessKindWithoutACommandLineFormNeverRunsAToolNorStartsTheTarget) {
  tool("alcrinth-cli", "exit 0");
  install(A::alcrinth);
  EXPECT_EQ(run(K::alcrinthTogglePlayPause, true).exitCode, 127);
  EXPECT_TRUE(workspace.openRequests().empty());
  setRunning(A::alcrinth);
  EXPECT_EQ(run(K::alcrinthTogglePlayPause, true).transport, T::liveDaemonSilentIPC());
}

// Both calls ask for the front, but the first kind leaves the running application where it is and
// only the second activates it.
TEST_F(TarnSuiteCommandBusExecuteTest, InterfaceKindsForARunningTarget) {
  setRunning(A::norvik);
  EXPECT_EQ(run(K::norvikToggleHUD, false, true),
            (TarnSuiteCommandResult{true, 0, "", "", T::liveDaemonSilentIPC(), "Dispatched norvikToggleHUD to Norvik."}));
  EXPECT_TRUE(workspace.activations().empty());
  EXPECT_EQ(posts(A::norvik), 1u);
  EXPECT_TRUE(run(K::norvikOpenDiskLab, false, true).succeeded);
  EXPECT_EQ(workspace.activations().size(), 1u);
}

// There is one envelope file per target, so sends in quick succession overwrite each other. The
// sender must learn of that: of five commands the last is handled and four are reported as
// replaced.
TEST_F(TarnSuiteCommandBusExecuteTest, CommandsSentWhileTheTargetIsBusyAreEachHandledOrReportedAsReplaced) {
  setRunning(A::norvik);
  std::vector<TarnSuiteCommandEnvelope> handled;
  // The handler writes to a local vector, so the observer is removed before the test returns.
  const auto token = bus.startListening(A::norvik, [&](const auto& envelope) { handled.push_back(envelope); });
  // The target's main thread is busy meanwhile: nothing is consumed between the sends.
  const std::vector<K> kinds = {K::norvikToggleHUD, K::norvikOpenDiskLab, K::norvikToggleHUD, K::norvikOpenDiskLab,
                                K::norvikToggleHUD};
  int replaced = 0;
  for (std::size_t index = 0; index < kinds.size(); ++index) {
    const auto result = run(kinds[index]);
    EXPECT_TRUE(result.succeeded);
    const std::string plain =
        "Dispatched " + std::string(TarnSuiteCommandKinds::rawValue(kinds[index])) + " to Norvik.";
    if (index == 0) {
      EXPECT_EQ(result.summary, plain);
    } else {
      EXPECT_EQ(result.summary, plain + " It replaced an earlier command that had not been handled yet.");
      ++replaced;
    }
  }
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return !handled.empty(); }));
  // Keeps serving after the first delivery, so that a second, unwanted one would still be counted.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(500));
  // Every command was either handled or reported as lost.
  EXPECT_EQ(handled.size() + static_cast<std::size_t>(replaced), kinds.size());
  EXPECT_EQ(handled.back().kind, kinds.back());
  center.removeObserver(token);
}

// The payload alone has the maximum size, so the JSON around it takes the envelope over the limit.
// It is refused before anything is written or posted, because the receiver would not read it.
TEST_F(TarnSuiteCommandBusExecuteTest, AnEnvelopeTooLargeForItsReaderIsRefusedUpFront) {
  setRunning(A::norvik);
  const auto result = bus.execute(K::norvikOpenDiskLab, A::sandrik, A::norvik, std::nullopt, std::nullopt,
                                  std::string(TarnSuiteCommandBus::maximumEnvelopeBytes, 'x'), false, false, {}, 10);
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.summary, "Norvik is not installed.");
  EXPECT_FALSE(hasEnvelope(A::norvik));
  EXPECT_EQ(posts(A::norvik), 0u);
}

// Launching needs both an installed bundle and permission. The first three calls each lack one or
// both and leave no envelope behind.
TEST_F(TarnSuiteCommandBusExecuteTest, InterfaceKindsStartAnInstalledTargetOnlyWhenAllowed) {
  EXPECT_EQ(run(K::norvikOpenDiskLab, false, true),
            (TarnSuiteCommandResult{false, 1, "", "Norvik is not installed or unavailable.", T::unavailable(),
                                    "Norvik is not installed."}));
  EXPECT_FALSE(hasEnvelope(A::norvik));
  EXPECT_EQ(run(K::norvikOpenDiskLab, true, true).exitCode, 1);  // not installed
  const std::string bundle = install(A::norvik);
  EXPECT_EQ(run(K::norvikOpenDiskLab, false, true).exitCode, 1);
  EXPECT_FALSE(hasEnvelope(A::norvik));
  const auto launched = run(K::norvikOpenDiskLab, true, true);
  EXPECT_EQ(launched.transport, T::guiLaunch());
  EXPECT_EQ(launched.summary, "Dispatched norvikOpenDiskLab to Norvik.");
  EXPECT_TRUE(hasEnvelope(A::norvik));
  // Nothing is posted for a launch; the envelope waits in its file until the started application
  // looks for it.
  EXPECT_EQ(posts(A::norvik), 0u);
  EXPECT_TRUE(run(K::norvikToggleHUD, true, true).succeeded);
  using Open = platform::FakeApplicationWorkspace::OpenRequest;
  // Both calls asked for the front, but only the first kind opens its application that way; the
  // flag is false for the second.
  EXPECT_EQ(workspace.openRequests(), (std::vector<Open>{{bundle, true}, {bundle, false}}));
}

// The same refusals as above come back as a plain false: a target that isn't installed, and a pid
// of 1. With a running target the command arrives as one envelope and one post.
TEST_F(TarnSuiteCommandBusExecuteTest, SendFollowsTheSameRoutesWithoutWaiting) {
  EXPECT_FALSE(bus.send(K::norvikOpenDiskLab, A::sandrik, A::norvik, std::nullopt, std::nullopt, std::nullopt, true,
                        true));
  EXPECT_FALSE(bus.send(K::quarnelAllFrozen, A::sandrik, A::quarnel, 1, std::nullopt, std::nullopt, true, true));
  setRunning(A::quarnel);
  EXPECT_TRUE(bus.send(K::quarnelAllFrozen, A::sandrik, A::quarnel, std::nullopt, std::nullopt, std::nullopt, false,
                       false));
  EXPECT_TRUE(hasEnvelope(A::quarnel));
  EXPECT_EQ(posts(A::quarnel), 1u);
}

}  // namespace
}  // namespace tarn
