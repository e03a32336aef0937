/*
 * Exercises the bus through which the suite's applications share live status records and activity
 * tiles as JSON files, and announce changes by notification. Publishing writes a record stamped
 * with a time and a sender; reading returns it only while the stamp is recent and the sender
 * alive. The tests run against a temporary folder and a recording notification centre, except for
 * one that uses the socket centre. Handlers run on the main queue, so a test must serve that queue
 * before it can see a call.
 */
#include "TarnKit/System/TarnSuiteTelemetryBus.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"
#include "Platform/Notifications/Distributed/SocketDistributedNotificationCenter.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using strevio::test::serveMainQueueUntil;
using test::sampleTime;

// The test process itself is the sender that is certain to be alive while a test runs.
const int32_t ownPID = static_cast<int32_t>(::getpid());

// A folder that cannot be opened gives an empty list, the same as an empty folder. Hidden names
// are kept, and the list is sorted because readdir promises no order.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A process identifier that named a process a moment ago and names none now.
int32_t exitedPID() {
  // Waiting for the child matters: until it is reaped it remains a zombie, which still accepts
  // signals and so would count as alive. The system may hand the number out again later, so
  // callers should use it soon.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return static_cast<int32_t>(pid);
}

// Fills in just the two fields that freshness depends on and leaves the rest at their defaults. It
// works for any default-constructible record with a timestamp and a senderPID.
template <typename Record>
Record stamped(Date timestamp, int32_t pid) {
  Record record;
  record.timestamp = timestamp;
  record.senderPID = pid;
  return record;
}

// Application, time, priority and sender vary because they decide a tile's file, freshness and
// place in the order; the text is the same throughout.
TarnLiveActivityTile tile(TarnSuiteApp app, Date timestamp, int64_t priority, int32_t pid = ownPID) {
  return TarnLiveActivityTile(app, timestamp, pid, "Title", "Baslik", "3", std::nullopt, std::nullopt, std::nullopt,
                              TarnLiveActivityTile::Tone::active, priority);
}

// The bus is declared last because it takes the folder path and the address of the centre, and
// members are built in declaration order. The Telemetry folder itself is not created here, so the
// first publish has to create it.
class TarnSuiteTelemetryBusTests : public ::testing::Test {
 protected:
  strevio::test::TemporaryDirectory temporary;
  platform::FakeDistributedNotificationCenter center;
  std::string folder = temporary.file("Telemetry");
  TarnSuiteTelemetryBus bus{folder, &center};

  // Counts only update posts that carry no object. The centre keeps its posts for the whole test,
  // so a test that publishes repeatedly compares the count before and after.
  std::size_t updatesPosted() const {
    const auto posted = center.posted();
    return static_cast<std::size_t>(std::count_if(posted.begin(), posted.end(), [](const auto& n) {
      return n.name == TarnSuiteTelemetryBus::telemetryUpdatedNotification && !n.object;
    }));
  }
};

TEST(TarnSuiteTelemetryBusFolderTests, DefaultsToVeyraSuiteTelemetryInTheDataHome) {
  strevio::test::ScopedHome home;
  const std::string dataHome = std::getenv("XDG_DATA_HOME");
  EXPECT_EQ(TarnSuiteTelemetryBus::defaultDirectory(), dataHome + "/Veyra/SuiteTelemetry");
  EXPECT_EQ(TarnSuiteTelemetryBus().baseDirectory(), dataHome + "/Veyra/SuiteTelemetry");
  EXPECT_FALSE(platform::FileIO::exists(dataHome + "/Veyra"));  // nothing is created up front
}

// One row per live-status file: publish, read back, clear, and whether a post was made.
struct StatusCase {
  TarnSuiteApp app;
  std::string fileName;
  // Two of the publish calls, for pardane and quarnel, take no notification flag, and their rows
  // expect no post.
  bool notifies;
  std::function<void(TarnSuiteTelemetryBus&, Date, int32_t)> publish;
  // The arguments are the reading time and maximum age, followed by the stamp and sender that the
  // published record had.
  std::function<bool(const TarnSuiteTelemetryBus&, Date, double, Date, int32_t)> readsBack;
};

// Adapts a read method of the bus to one common signature, with the record type deduced from the
// method pointer. An empty result is tested first; otherwise a failed read and a failed decode
// would compare as two equal empty optionals.
template <typename Record>
std::function<bool(const TarnSuiteTelemetryBus&, Date, double, Date, int32_t)> reader(
    std::optional<Record> (TarnSuiteTelemetryBus::*read)(Date, double) const) {
  return [read](const TarnSuiteTelemetryBus& bus, Date now, double maxAge, Date stamp, int32_t pid) {
    const auto record = (bus.*read)(now, maxAge);
    // The focus and task records decode leniently, so the reference is the published record read back.
    return record && record == Record::decode(stamped<Record>(stamp, pid).encoded());
  };
}

// A new status type needs a row here to be covered by the write, read, clear and file permission
// tests, which loop over this list.
std::vector<StatusCase> statusCases() {
  return {
      {TarnSuiteApp::norvik, "norvik-live.json", true,
       [](auto& bus, Date t, int32_t p) { bus.publishNorvikStatus(stamped<NorvikLiveStatus>(t, p), true); },
       reader(&TarnSuiteTelemetryBus::readNorvikStatus)},
      {TarnSuiteApp::pardane, "pardane-live.json", false,
       [](auto& bus, Date t, int32_t p) { bus.publishPardaneStatus(stamped<PardaneLiveStatus>(t, p)); },
       reader(&TarnSuiteTelemetryBus::readPardaneStatus)},
      {TarnSuiteApp::quarnel, "quarnel-live.json", false,
       [](auto& bus, Date t, int32_t p) { bus.publishQuarnelStatus(stamped<QuarnelLiveStatus>(t, p)); },
       reader(&TarnSuiteTelemetryBus::readQuarnelStatus)},
      {TarnSuiteApp::zandric, "zandric-live.json", true,
       [](auto& bus, Date t, int32_t p) { bus.publishZandricStatus(stamped<ZandricLiveStatus>(t, p), true); },
       reader(&TarnSuiteTelemetryBus::readZandricStatus)},
      {TarnSuiteApp::alcrinth, "alcrinth-live.json", true,
       [](auto& bus, Date t, int32_t p) { bus.publishAlcrinthStatus(stamped<AlcrinthLiveStatus>(t, p), true); },
       reader(&TarnSuiteTelemetryBus::readAlcrinthStatus)},
      {TarnSuiteApp::sandrik, "sandrik-live.json", true,
       [](auto& bus, Date t, int32_t p) { bus.publishSandrikStatus(stamped<SandrikLiveStatus>(t, p), true); },
       reader(&TarnSuiteTelemetryBus::readSandrikStatus)},
      {TarnSuiteApp::tolvern, "tolvern-live.json", true,
       [](auto& bus, Date t, int32_t p) { bus.publishTolvernStatus(stamped<TolvernLiveStatus>(t, p), true); },
       reader(&TarnSuiteTelemetryBus::readTolvernStatus)},
  };
}

TEST_F(TarnSuiteTelemetryBusTests, EachStatusIsWrittenToItsFileReadBackAndCleared) {
  for (const auto& row : statusCases()) {
    SCOPED_TRACE(row.fileName);
    // Posts from earlier rows are still recorded, so each row is judged by the difference.
    const std::size_t before = updatesPosted();
    row.publish(bus, sampleTime(), ownPID);
    EXPECT_EQ(TarnSuiteTelemetryBus::statusFileName(row.app), row.fileName);
    const std::string text = platform::FileIO::readFile(folder + "/" + row.fileName);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    EXPECT_NE(text.find("\"2026-01-31T09:15:00Z\""), std::string::npos);
    EXPECT_EQ(updatesPosted() - before, row.notifies ? 1u : 0u);
    // The reading time equals the stamp, so the age is 0 and only the round trip through the file
    // is being tested.
    EXPECT_TRUE(row.readsBack(bus, sampleTime(), 18, sampleTime(), ownPID));
    bus.clearStatus(row.app);
    EXPECT_FALSE(platform::FileIO::exists(folder + "/" + row.fileName));
    EXPECT_FALSE(row.readsBack(bus, sampleTime(), 18, sampleTime(), ownPID));
    bus.clearStatus(row.app);  // a missing file is no error
  }
}

// Each row is checked twice, once on the rule itself and once through a published file, so that
// reading cannot drift away from the rule.
TEST_F(TarnSuiteTelemetryBusTests, FreshnessTakesTheAbsoluteAgeAndALiveSender) {
  const Date now = sampleTime();
  struct Case {
    const char* what;
    Date stamp;
    int32_t pid;
    double maxAge;
    bool fresh;
  };
  const int32_t gone = exitedPID();
  // A stamp 10 seconds ahead has an absolute age of 10 and passes. Any comparison with NaN is
  // false, so a NaN limit must mean stale. Zero and negative numbers name process groups when a
  // signal is sent, not a single process, so they have to be refused before any liveness check.
  const std::vector<Case> cases = {
      {"ten seconds in the future", now.addingTimeInterval(10), ownPID, 18, true},
      {"exactly the maximum age", now.addingTimeInterval(-18), ownPID, 18, true},
      {"a little more", now.addingTimeInterval(-18.5), ownPID, 18, false},
      {"a NaN maximum age", now, ownPID, std::numeric_limits<double>::quiet_NaN(), false},
      {"a sender that exited", now.addingTimeInterval(-1), gone, 18, false},
      {"process identifier 0", now, 0, 18, false},
      {"a negative process identifier", now, -5, 18, false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(TarnSuiteTelemetryBus::isFresh(row.stamp, row.pid, now, row.maxAge), row.fresh) << row.what;
    // The file holds whole seconds, so a stamp 18.5 seconds back is stored as one 19 seconds back;
    // it is stale either way, and the row gives the same answer on both paths.
    bus.publishPardaneStatus(stamped<PardaneLiveStatus>(row.stamp, row.pid));
    EXPECT_EQ(bus.readPardaneStatus(now, row.maxAge).has_value(), row.fresh) << row.what;
    // Reading never deletes: a stale record stays on disk until it is overwritten or cleared.
    EXPECT_TRUE(platform::FileIO::exists(folder + "/pardane-live.json")) << "a stale file stays";
  }
}

// Applies the same boundary cases to a record's own isFresh method, without any file: exactly 18
// seconds passes, 18.5 does not, and a NaN limit or a sender that is gone or 0 fails.
template <typename Record>
void expectRecordFreshness(int32_t gone) {
  const Date now = sampleTime();
  EXPECT_TRUE(stamped<Record>(now.addingTimeInterval(-18), ownPID).isFresh(now, 18));
  EXPECT_TRUE(stamped<Record>(now.addingTimeInterval(10), ownPID).isFresh(now, 18));
  EXPECT_FALSE(stamped<Record>(now.addingTimeInterval(-18.5), ownPID).isFresh(now, 18));
  EXPECT_FALSE(stamped<Record>(now, ownPID).isFresh(now, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(stamped<Record>(now, gone).isFresh(now, 18));
  EXPECT_FALSE(stamped<Record>(now, 0).isFresh(now, 18));
}

TEST(TarnSuiteTelemetryBusRecordTests, EveryRecordTypeAppliesTheSameFreshnessRule) {
  // One exited process serves all the types, which saves a fork for each.
  const int32_t gone = exitedPID();
  expectRecordFreshness<NorvikLiveStatus>(gone);
  expectRecordFreshness<PardaneLiveStatus>(gone);
  expectRecordFreshness<QuarnelLiveStatus>(gone);
  expectRecordFreshness<ZandricLiveStatus>(gone);
  expectRecordFreshness<AlcrinthLiveStatus>(gone);
  expectRecordFreshness<SandrikLiveStatus>(gone);
  expectRecordFreshness<TolvernLiveStatus>(gone);
  expectRecordFreshness<TarnLiveActivityTile>(gone);
}

TEST(TarnSuiteTelemetryBusPIDTests, AnotherUsersProcessCountsAsAlive) {
  // Root is allowed to signal process 1, so the permission error this test depends on would not
  // occur under root.
  STREVIO_RUN_AS_UNPRIVILEGED_USER();
  // Process 1 is root's: signalling it fails with EPERM.
  EXPECT_TRUE(TarnSuiteTelemetryBus::isPIDAlive(1));
  EXPECT_TRUE(TarnSuiteTelemetryBus::isPIDAlive(static_cast<int32_t>(::getpid())));
}

TEST_F(TarnSuiteTelemetryBusTests, DatesAreWrittenInWholeSeconds) {
  // The expected stamp is 09:15:00; rounding 0.9 up would store 09:15:01.
  bus.publishPardaneStatus(stamped<PardaneLiveStatus>(sampleTime().addingTimeInterval(0.9), ownPID));
  const auto status = bus.readPardaneStatus(sampleTime(), 18);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->timestamp, sampleTime());
}

// The post depends on the flag and not on the write succeeding. Tiles behave differently: one that
// cannot be encoded is not announced either.
TEST_F(TarnSuiteTelemetryBusTests, AStatusThatCannotBeEncodedIsNotWrittenButStillAnnounced) {
  auto status = stamped<NorvikLiveStatus>(sampleTime(), ownPID);
  status.usedPercent = std::numeric_limits<double>::quiet_NaN();
  bus.publishNorvikStatus(status, true);
  EXPECT_FALSE(platform::FileIO::exists(folder + "/norvik-live.json"));
  EXPECT_EQ(updatesPosted(), 1u);
  // The second publish is valid but asks for no notification, so the file appears while the count
  // stays at 1.
  bus.publishNorvikStatus(stamped<NorvikLiveStatus>(sampleTime(), ownPID), false);
  EXPECT_TRUE(platform::FileIO::exists(folder + "/norvik-live.json"));
  EXPECT_EQ(updatesPosted(), 1u);
}

TEST_F(TarnSuiteTelemetryBusTests, AnUndecodableFileReadsAsNothing) {
  // The text is valid JSON, but the timestamp is a number where a date string is required, so
  // decoding fails and the read gives an empty result.
  temporary.write("Telemetry/zandric-live.json", "{\"timestamp\": 5}");
  EXPECT_FALSE(bus.readZandricStatus(sampleTime(), 18));
}

// strevio has a tile but no status file. Clearing its status must leave both its tile and the
// pardane record alone; the tile goes away only through clearLiveTile.
TEST_F(TarnSuiteTelemetryBusTests, ClearingAnApplicationWithoutAStatusFileTouchesNothing) {
  bus.publishPardaneStatus(stamped<PardaneLiveStatus>(sampleTime(), ownPID));
  bus.publishLiveTile(tile(TarnSuiteApp::strevio, sampleTime(), 1), false);
  const auto before = entries(folder);
  bus.clearStatus(TarnSuiteApp::strevio);
  EXPECT_EQ(entries(folder), before);
  EXPECT_EQ(entries(folder + "/LiveTiles"), std::vector<std::string>{"strevio.json"});
  bus.clearLiveTile(TarnSuiteApp::strevio);
  EXPECT_TRUE(entries(folder + "/LiveTiles").empty());
  EXPECT_EQ(updatesPosted(), 0u);
}

TEST_F(TarnSuiteTelemetryBusTests, TilesAreReadFromJsonFilesOnlyAndSortedByPriorityThenNewest) {
  EXPECT_TRUE(bus.readLiveTiles(sampleTime(), 60).empty());  // no LiveTiles folder yet
  // norvik and zandric share priority 5, but norvik is 5 seconds older and so has to come second.
  bus.publishLiveTile(tile(TarnSuiteApp::norvik, sampleTime().addingTimeInterval(-5), 5), true);
  EXPECT_EQ(updatesPosted(), 1u);
  bus.publishLiveTile(tile(TarnSuiteApp::pardane, sampleTime(), 1), false);
  // A tile is returned whatever its file is called, and an upper-case extension counts.
  temporary.write("Telemetry/LiveTiles/OTHER.JSON", tile(TarnSuiteApp::zandric, sampleTime(), 5).encoded());
  // The tiles meant to be skipped have priority 9, so if one were accepted it would come first in
  // the result and the comparison below would fail.
  temporary.write("Telemetry/LiveTiles/.x.json", tile(TarnSuiteApp::quarnel, sampleTime(), 9).encoded());
  temporary.write("Telemetry/LiveTiles/notes.txt", tile(TarnSuiteApp::tolvern, sampleTime(), 9).encoded());
  temporary.write("Telemetry/LiveTiles/a.json", "{broken");
  // An age of 61 seconds is just over the limit of 60 passed to the read.
  temporary.write("Telemetry/LiveTiles/stale.json", tile(TarnSuiteApp::sandrik, sampleTime().addingTimeInterval(-61), 9).encoded());
  temporary.write("Telemetry/LiveTiles/gone.json", tile(TarnSuiteApp::alcrinth, sampleTime(), 9, exitedPID()).encoded());
  ::mkdir((folder + "/LiveTiles/folder.json").c_str(), 0755);

  const auto tiles = bus.readLiveTiles(sampleTime(), 60);
  std::vector<TarnSuiteApp> apps;
  for (const auto& t : tiles) apps.push_back(t.app);
  // The order shows both sort keys: the two tiles of priority 5 with the newer first, then the one
  // of priority 1. Names that are hidden, lack the extension or belong to a directory are passed
  // over, as are broken, stale and orphaned tiles.
  EXPECT_EQ(apps, (std::vector<TarnSuiteApp>{TarnSuiteApp::zandric, TarnSuiteApp::norvik, TarnSuiteApp::pardane}));
  EXPECT_TRUE(platform::FileIO::exists(folder + "/LiveTiles/norvik.json"));
}

// Task titles and track names are nobody else's to read.
TEST_F(TarnSuiteTelemetryBusTests, RecordsAndTilesArePrivateToTheUser) {
  // Under this mask, ordinary creation modes would give 0755 folders and 0644 files, so the
  // stricter modes below must come from the bus. The mask belongs to the whole process, so the
  // previous one is put back before the checks.
  const mode_t previous = ::umask(022);
  for (const auto& row : statusCases()) row.publish(bus, sampleTime(), ownPID);
  bus.publishLiveTile(tile(TarnSuiteApp::norvik, sampleTime(), 5), false);
  ::umask(previous);
  // lstat reports on the path itself and does not follow a link, and the mask with 0777 drops the
  // file type bits.
  const auto modeOf = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder + "/LiveTiles"), 0700u);
  EXPECT_EQ(modeOf(bus.liveTilePath(TarnSuiteApp::norvik)), 0600u);
  for (const auto& row : statusCases()) EXPECT_EQ(modeOf(folder + "/" + row.fileName), 0600u) << row.fileName;
}

TEST_F(TarnSuiteTelemetryBusTests, ATileThatCannotBeEncodedIsNeitherWrittenNorAnnounced) {
  // Infinity has no JSON form, so this one field makes the whole tile impossible to encode.
  auto broken = tile(TarnSuiteApp::norvik, sampleTime(), 1);
  broken.progress = std::numeric_limits<double>::infinity();
  bus.publishLiveTile(broken, true);
  EXPECT_FALSE(platform::FileIO::exists(bus.liveTilePath(TarnSuiteApp::norvik)));
  EXPECT_EQ(updatesPosted(), 0u);
}

// The mini frame is tried first and needs the centre of the dragged frame inside it; the studio
// frame is judged by how much the two overlap.
TEST(TarnSuiteTelemetryBusDockTests, DetectsTheDropTarget) {
  using Rect = TarnScreenRect;
  struct Case {
    const char* what;
    Rect dragged;
    std::optional<Rect> mini;
    std::optional<Rect> studio;
    std::optional<std::string> expected;
  };
  // The dragged frame has its centre at 50, 50, inside the mini frame that spans 40 to 60. For the
  // studio, 100 by 22 covers 2200 of the dragged frame's 10000 square points and is enough, while
  // 100 by 21 covers 2100 and is not. A frame only 1 point wide or high is ignored, even where it
  // contains the centre.
  const std::vector<Case> cases = {
      {"centre in mini beats a larger studio overlap", Rect(0, 0, 100, 100), Rect(40, 40, 20, 20),
       Rect(0, 0, 100, 100), "mini"},
      {"studio overlap of 100 by 22", Rect(0, 0, 100, 100), std::nullopt, Rect(0, 78, 100, 300), "studio"},
      {"studio overlap of 100 by 21", Rect(0, 0, 100, 100), std::nullopt, Rect(0, 79, 100, 300), std::nullopt},
      {"a dragged frame 1 point wide", Rect(10, 10, 1, 100), Rect(0, 0, 100, 200), Rect(0, 0, 100, 200),
       std::nullopt},
      {"a mini frame 1 point high is skipped", Rect(0, 0, 100, 100), Rect(0, 50, 100, 1), Rect(0, 0, 100, 100),
       "studio"},
      {"touching edges only", Rect(0, 0, 100, 100), Rect(100, 0, 100, 100), std::nullopt, std::nullopt},
      {"no frames", Rect(0, 0, 100, 100), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& row : cases)
    EXPECT_EQ(TarnSuiteTelemetryBus::detectDockDropTarget(row.dragged, row.mini, row.studio), row.expected)
        << row.what;
}

// An observer receives an empty optional for anything other than the exact words mini and studio.
// That covers the word none, the differently cased Mini and a post without an object.
TEST_F(TarnSuiteTelemetryBusTests, DockHoverPostsNoneForNothingAndObserversSeeOnlyMiniOrStudio) {
  std::vector<std::optional<std::string>> seen;
  bus.observeSandrikDockHover([&](std::optional<std::string> target) { seen.push_back(target); });
  bus.postSandrikDockHoverTarget(std::nullopt);
  bus.postSandrikDockHoverTarget("mini");
  bus.postSandrikDockHoverTarget("studio");
  bus.postSandrikDockHoverTarget("none");
  bus.postSandrikDockHoverTarget("Mini");
  center.post(TarnSuiteTelemetryBus::sandrikDockHoverNotification);
  // Delivery happens on the main queue, so the list is complete only after the queue has been
  // served; the assertion stops the test if six calls do not arrive.
  ASSERT_TRUE(serveMainQueueUntil([&] { return seen.size() == 6; }, 10s));
  // Posting an empty target still sends an object, the text none, instead of leaving the object
  // out.
  EXPECT_EQ(center.posted()[0].object, std::optional<std::string>("none"));
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, "mini", "studio", std::nullopt,
                                                            std::nullopt, std::nullopt}));
}

// Updates are not merged: ten posts in quick succession must give ten calls.
TEST_F(TarnSuiteTelemetryBusTests, TenUpdatesGiveTenHandlerCallsOnTheMainQueue) {
  int calls = 0;
  bus.observeTelemetryUpdates([&] { ++calls; });
  for (int index = 0; index < 10; ++index) bus.publishSandrikStatus(stamped<SandrikLiveStatus>(sampleTime(), ownPID), true);
  // Nothing has served the main queue yet, so a call at this point would mean that the handler ran
  // directly inside publish.
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(serveMainQueueUntil([&] { return calls == 10; }, 10s));
  // The wait above ends as soon as the tenth call arrives; serving the queue a little longer gives
  // a surplus call the chance to show up.
  strevio::test::serveMainQueueFor(20ms);
  EXPECT_EQ(calls, 10);
}

// Runs the same publish and observe path over the socket centre in place of the fake, with its
// files in a temporary folder.
TEST(TarnSuiteTelemetryBusSocketTests, AnUpdateReachesAnObserverThroughTheDistributedCentre) {
  strevio::test::TemporaryDirectory temporary;
  platform::SocketDistributedNotificationCenter center(temporary.file("dnc"));
  TarnSuiteTelemetryBus bus(temporary.file("Telemetry"), &center);
  int calls = 0;
  const auto token = bus.observeTelemetryUpdates([&] { ++calls; });
  bus.publishNorvikStatus(stamped<NorvikLiveStatus>(sampleTime(), ownPID), true);
  ASSERT_TRUE(serveMainQueueUntil([&] { return calls == 1; }, 10s));
  // The handler refers to the local counter, so it is removed before that counter goes out of
  // scope.
  center.removeObserver(token);
  // The notification carries no record; an observer fetches the data by reading the file, which
  // must be in place by then.
  EXPECT_TRUE(bus.readNorvikStatus(sampleTime(), 18));
}

}  // namespace
}  // namespace tarn
