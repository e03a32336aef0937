/*
 * Checks the file-based exchange underneath the suite commands: a sender writes one envelope per
 * target into a private folder and posts a notification, and the receiver takes the file and acts
 * on it. Peeking leaves an acceptable envelope in place, while consuming removes it and hands it
 * over at most once, even between threads and processes. Listeners combine both, looking once by
 * themselves and again after each post. Much of the code plants unsuitable files, such as old,
 * misaddressed, linked or oversized ones, to pin what is refused and whether it is left or
 * removed.
 */
#include "TarnKit/System/TarnSuiteCommandBus.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Logging/SystemLog.h"
#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"
#include "Platform/Notifications/Distributed/SocketDistributedNotificationCenter.h"
#include "TarnKit/System/TarnSuiteCLIBridge.h"
#include "TarnKit/System/TarnSuiteTelemetryBus.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using platform::Date;
using strevio::test::serveMainQueueUntil;
using test::sampleTime;

// Each call makes a new identifier, so two envelopes with the same time and kind are still
// different commands.
TarnSuiteCommandEnvelope envelopeFor(TarnSuiteApp target, Date timestamp,
                                     TarnSuiteCommandKind kind = TarnSuiteCommandKind::quarnelAllFrozen) {
  return TarnSuiteCommandEnvelope(platform::Uuid(), timestamp, TarnSuiteApp::sandrik, target, kind, std::nullopt,
                                  std::nullopt, std::nullopt);
}

// Envelopes carry whole seconds.
Date wholeNow() { return Date(std::floor(Date::now().timeIntervalSince1970())); }

// Looks at the directory entry itself and doesn't follow links, so a link counts as present
// whatever it points to.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The bus is declared last because it holds a pointer to the centre and works inside the temporary
// folder.
class TarnSuiteCommandBusTest : public ::testing::Test {
 protected:
  strevio::test::ScopedHome home;
  strevio::test::TemporaryDirectory root;
  platform::FakeDistributedNotificationCenter center;
  TarnSuiteCommandBus bus{root.path(), &center};
};

// Sender and receiver may be separate programs that meet only through these strings, so the names
// are compared literally.
TEST_F(TarnSuiteCommandBusTest, NamesAndPaths) {
  EXPECT_EQ(bus.commandsDirectory(), root.path() + "/Commands");
  EXPECT_EQ(bus.envelopePath(TarnSuiteApp::quarnel), root.path() + "/Commands/quarnel-cmd.json");
  EXPECT_EQ(TarnSuiteCommandBus::notificationName(TarnSuiteApp::quarnel), "com.veyra.suite.command.quarnel");
  EXPECT_EQ(TarnSuiteCommandBus::dataChangedNotificationName(TarnSuiteApp::norvik), "com.veyra.suite.datachanged.norvik");
  const TarnSuiteCommandBus byDefault;
  EXPECT_TRUE(byDefault.commandsDirectory().ends_with("/Veyra/SuiteTelemetry/Commands")) << byDefault.commandsDirectory();
  // Building a bus must not touch the disk; the folder appears with the first envelope.
  EXPECT_FALSE(exists(byDefault.commandsDirectory()));
}

TEST_F(TarnSuiteCommandBusTest, EnqueueCreatesAPrivateFolderAndTheSecondEnvelopeReplacesTheFirst) {
  const auto first = envelopeFor(TarnSuiteApp::quarnel, sampleTime());
  const auto second = envelopeFor(TarnSuiteApp::quarnel, sampleTime().addingTimeInterval(1));
  ASSERT_TRUE(bus.enqueue(first));
  ASSERT_TRUE(bus.enqueue(second));
  struct stat info {};
  ASSERT_EQ(::stat(bus.commandsDirectory().c_str(), &info), 0);
  // Only the owner may enter the folder, since whoever can write there can give commands.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), second);
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), second);
  // The file is gone after the first consume, so a repeated call finds nothing and a command can't
  // run twice.
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_FALSE(exists(bus.envelopePath(TarnSuiteApp::quarnel)));
}

// The file name says who reads an envelope, but the target inside must agree. Consuming removes
// the misfit so that it can't block the place; peeking changes nothing.
TEST_F(TarnSuiteCommandBusTest, MisaddressedEnvelopeIsDiscardedByConsumeAndLeftByPeek) {
  ASSERT_TRUE(bus.enqueue(envelopeFor(TarnSuiteApp::norvik, sampleTime())));
  // Moved to quarnel's name: addressed to another application.
  ASSERT_EQ(::rename(bus.envelopePath(TarnSuiteApp::norvik).c_str(), bus.envelopePath(TarnSuiteApp::quarnel).c_str()), 0);
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_TRUE(exists(bus.envelopePath(TarnSuiteApp::quarnel)));
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_FALSE(exists(bus.envelopePath(TarnSuiteApp::quarnel)));
}

// The limit is 25 seconds in either direction, because a clock may be set back or an envelope
// dated ahead. At an offset of 25 it is still accepted, at 30 it is not.
TEST_F(TarnSuiteCommandBusTest, AgeLimitAppliesBothWays) {
  struct Case {
    double offset;
    bool accepted;
  };
  for (const Case c : {Case{-20, true}, Case{-30, false}, Case{20, true}, Case{30, false}, Case{25, true}}) {
    ASSERT_TRUE(bus.enqueue(envelopeFor(TarnSuiteApp::quarnel, sampleTime().addingTimeInterval(c.offset))));
    EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25).has_value(), c.accepted) << c.offset;
    EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25).has_value(), c.accepted) << c.offset;
    // An envelope outside the limit is removed as well, so it can't come back to life later.
    EXPECT_FALSE(exists(bus.envelopePath(TarnSuiteApp::quarnel)));
  }
  ASSERT_TRUE(bus.enqueue(envelopeFor(TarnSuiteApp::quarnel, sampleTime())));
  // A limit that is not a number accepts nothing, even an envelope of age zero.
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), std::nan("")), std::nullopt);
}

// Each part plants something else under the envelope's name. Consuming clears the name every time,
// which the next part relies on.
TEST_F(TarnSuiteCommandBusTest, SymlinkedOversizedAndSpecialEnvelopesAreRefused) {
  const auto good = envelopeFor(TarnSuiteApp::quarnel, sampleTime());
  ASSERT_TRUE(bus.enqueue(good));
  const std::string path = bus.envelopePath(TarnSuiteApp::quarnel);
  // The linked file holds a perfectly valid envelope, so a refusal can only come from the link.
  const std::string elsewhere = root.write("elsewhere.json", good.encoded());

  // A link to a valid envelope is not followed, and consuming removes only the link.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(exists(elsewhere));

  // Enqueue replaces a planted link rather than writing through it.
  ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
  ASSERT_TRUE(bus.enqueue(good));
  // The file behind the link must be unchanged. As it holds the same bytes as the new envelope,
  // the type check below is what shows that the link itself was replaced.
  EXPECT_EQ(platform::FileIO::readFile(elsewhere), good.encoded());
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));

  // Over 64 KiB: a valid envelope padded with white space.
  std::string big = good.encoded();
  // Trailing blanks keep the JSON valid, so size is the only reason left to refuse it.
  big.append(TarnSuiteCommandBus::maximumEnvelopeBytes, ' ');
  platform::FileIO::writeFileAtomically(path, big, 0600);
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_FALSE(exists(path));
  // Exactly at the limit is read.
  std::string fits = good.encoded();
  // Pads to the limit exactly, which makes the limit inclusive.
  fits.append(TarnSuiteCommandBus::maximumEnvelopeBytes - fits.size(), ' ');
  platform::FileIO::writeFileAtomically(path, fits, 0600);
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), good);

  // A FIFO would block a plain reader.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none. A blocking open
  // would hang the test here.
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
}

// If others can write to the folder, its content can't be attributed to a sender of ours. Neither
// call reads it then, and consuming doesn't delete it either.
TEST_F(TarnSuiteCommandBusTest, AFolderOpenToOthersIsNotRead) {
  const auto good = envelopeFor(TarnSuiteApp::quarnel, sampleTime());
  ASSERT_TRUE(bus.enqueue(good));
  ASSERT_EQ(::chmod(bus.commandsDirectory().c_str(), 0777), 0);
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), std::nullopt);
  EXPECT_TRUE(exists(bus.envelopePath(TarnSuiteApp::quarnel)));
  // Our own writer closes it again.
  ASSERT_TRUE(bus.enqueue(good));
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::quarnel, sampleTime(), 25), good);
}

// Both threads race for the same file. Taking it must be atomic: reading first and deleting
// afterwards would let both see one envelope.
TEST_F(TarnSuiteCommandBusTest, TwoConsumersActOnEachOfAThousandEnvelopesExactlyOnce) {
  constexpr int total = 1000;
  std::mutex lock;
  // The map is shared and guarded by the lock; the two atomics are read without it by the loops.
  std::map<std::string, int> seen;
  std::atomic<int> consumed{0};
  std::atomic<bool> stop{false};
  const auto consumer = [&] {
    // Every waiting loop has a deadline, so a lost envelope ends in a failed check and not in a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      if (const auto envelope = bus.consumePendingCommand(TarnSuiteApp::quarnel, Date::now(), 25)) {
        std::lock_guard guard(lock);
        ++seen[envelope->id.uuidString()];
        ++consumed;
      }
    }
  };
  std::thread a(consumer), b(consumer);
  std::vector<std::string> sent;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The next envelope is held back until the count passes i, so with i = 0 the sender waits for
  // the first take. Without that wait, envelopes would overwrite each other and their loss would
  // say nothing about the consumers.
  for (int i = 0; i < total && std::chrono::steady_clock::now() < deadline; ++i) {
    const auto envelope = envelopeFor(TarnSuiteApp::quarnel, Date::now());
    sent.push_back(envelope.id.uuidString());
    ASSERT_TRUE(bus.enqueue(envelope));
    // One pending command per target: the next is written once this one is taken.
    while (consumed.load() <= i && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  stop = true;
  a.join();
  b.join();
  // A smaller number here means that the time ran out.
  ASSERT_EQ(sent.size(), static_cast<size_t>(total));
  ASSERT_EQ(seen.size(), static_cast<size_t>(total));
  // An identifier that was never taken reads as 0 from the map, so the loop catches losses as well
  // as duplicates.
  for (const auto& id : sent) EXPECT_EQ(seen[id], 1) << id;
}

// The same promise across processes, where no lock in memory can help and only the file system
// decides.
TEST_F(TarnSuiteCommandBusTest, AnEnvelopeSentByOneProcessIsTakenOnceByAnother) {
  const std::string report = root.file("taken.txt");
  // The child gets its own copy of the bus but shares the folder on disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The receiving process: waits (bounded) for one envelope and writes down its identifier.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto envelope = bus.consumePendingCommand(TarnSuiteApp::norvik, Date::now(), 25)) {
        // The report is written before the child leaves, so it is complete once the parent has
        // waited. The child leaves through _exit, which skips the destructors and exit handlers
        // that belong to the parent's test.
        platform::FileIO::writeFileAtomically(report, envelope->id.uuidString() + "\n");
        ::_exit(0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::_exit(1);
  }
  const auto envelope = envelopeFor(TarnSuiteApp::norvik, Date::now(), TarnSuiteCommandKind::norvikSmartOffload);
  ASSERT_TRUE(bus.enqueue(envelope));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 1 would mean that the child waited 20 seconds in vain.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(platform::FileIO::readFile(report), envelope.id.uuidString() + "\n");
  EXPECT_EQ(bus.consumePendingCommand(TarnSuiteApp::norvik, Date::now(), 25), std::nullopt);
}

// A post can be lost if it is sent before the receiver listens, so listening also looks for a
// waiting envelope by itself.
TEST_F(TarnSuiteCommandBusTest, ListenerPicksUpAPendingEnvelopeWithoutANotificationAndOnEachPost) {
  // Whole seconds are needed because the received envelope is compared for equality; a fraction
  // would be lost in the file.
  const auto first = envelopeFor(TarnSuiteApp::quarnel, wholeNow());
  ASSERT_TRUE(bus.enqueue(first));
  std::vector<TarnSuiteCommandEnvelope> received;
  const auto started = std::chrono::steady_clock::now();
  const auto token = bus.startListening(TarnSuiteApp::quarnel, [&](const auto& e) { received.push_back(e); });
  ASSERT_TRUE(serveMainQueueUntil([&] { return received.size() == 1; }));
  // The first look comes after a delay of at least 300 ms and not inside startListening.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(received[0], first);

  // A stale envelope is dropped; a fresh one after a post is handed over.
  ASSERT_TRUE(bus.enqueue(envelopeFor(TarnSuiteApp::quarnel, wholeNow().addingTimeInterval(-30))));
  bus.postCommandNotification(TarnSuiteApp::quarnel);
  // A dropped envelope never reaches the handler, so the vanished file is the only sign that it
  // was dealt with.
  ASSERT_TRUE(serveMainQueueUntil([&] { return !exists(bus.envelopePath(TarnSuiteApp::quarnel)); }));
  // At 20 seconds old it is still inside the limit that the 30-second one exceeded.
  const auto second = envelopeFor(TarnSuiteApp::quarnel, wholeNow().addingTimeInterval(-20));
  ASSERT_TRUE(bus.enqueue(second));
  bus.postCommandNotification(TarnSuiteApp::quarnel);
  ASSERT_TRUE(serveMainQueueUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1], second);
  center.removeObserver(token);
}

// Someone could put an old envelope back while it is still fresh. The listener remembers what it
// has handled, so four copies lead to one call.
TEST_F(TarnSuiteCommandBusTest, AReplayedEnvelopeIsHandledOnce) {
  std::vector<TarnSuiteCommandEnvelope> received;
  const auto token = bus.startListening(TarnSuiteApp::quarnel, [&](const auto& e) { received.push_back(e); });
  const auto envelope = envelopeFor(TarnSuiteApp::quarnel, wholeNow());
  const auto other = envelopeFor(TarnSuiteApp::quarnel, wholeNow());
  // The other envelope comes last to show that the listener still works after dropping copies.
  for (const auto* each : {&envelope, &envelope, &envelope, &envelope, &other}) {
    ASSERT_TRUE(bus.enqueue(*each));
    bus.postCommandNotification(TarnSuiteApp::quarnel);
    // Each file must be gone before the next is written, or the copies would simply replace each
    // other and the test would prove nothing.
    ASSERT_TRUE(serveMainQueueUntil([&] { return !exists(bus.envelopePath(TarnSuiteApp::quarnel)); }));
  }
  // Leaves time for a late, wrong delivery to show up.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(400));
  EXPECT_EQ(received, (std::vector<TarnSuiteCommandEnvelope>{envelope, other}));
  center.removeObserver(token);
}

// A write reports two things: whether the file was written, and whether that cost another command
// its chance.
TEST_F(TarnSuiteCommandBusTest, EnqueueSaysWhenItReplacesAnUnhandledEnvelopeAndRefusesOneTooLargeToRead) {
  std::vector<std::string> logged;
  // The sink refers to a local vector, so it has to be reset before the test returns.
  platform::SystemLog::replaceSink([&](const auto&, auto, std::string_view message) { logged.emplace_back(message); });
  const auto first = envelopeFor(TarnSuiteApp::norvik, wholeNow());
  EXPECT_FALSE(bus.write(first).replacedUnhandled);
  // The same envelope again replaces nothing new; another one does.
  EXPECT_FALSE(bus.write(first).replacedUnhandled);
  const auto second = envelopeFor(TarnSuiteApp::norvik, wholeNow());
  // The first envelope is still fresh and has a different identifier, so its command is lost.
  EXPECT_TRUE(bus.write(second).replacedUnhandled);
  // A stale one was no longer waiting for anybody.
  ASSERT_TRUE(bus.enqueue(envelopeFor(TarnSuiteApp::quarnel, wholeNow().addingTimeInterval(-60))));
  const auto afterStale = bus.write(envelopeFor(TarnSuiteApp::quarnel, wholeNow()));
  EXPECT_TRUE(afterStale.written);
  EXPECT_FALSE(afterStale.replacedUnhandled);

  auto large = envelopeFor(TarnSuiteApp::norvik, wholeNow());
  // The field is set afterwards because the helper leaves the payload empty.
  large.payload = std::string(TarnSuiteCommandBus::maximumEnvelopeBytes, 'x');
  EXPECT_FALSE(bus.write(large).written);
  // A refused write must not harm the envelope already waiting, so the size is checked before the
  // file is replaced.
  EXPECT_EQ(bus.peekPendingCommand(TarnSuiteApp::norvik, Date::now(), 25), second);
  platform::SystemLog::replaceSink({});
  // Only the refusal is logged; replacing a waiting envelope is reported through the result alone.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Refused a"), std::string::npos) << logged[0];
}

// The centre cannot listen (its folder is a link somebody planted): the buses say so in the log and
// hand back an empty token instead of throwing out of the program.
TEST_F(TarnSuiteCommandBusTest, AnUnusableCentreGivesEmptyTokensAndALogLineNeverAnException) {
  // The link leads to an existing folder with mode 0700, so nothing but the link itself can be the
  // reason for the refusal.
  const std::string target = root.file("elsewhere");
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  const std::string folder = root.file("dnc");
  ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
  platform::SocketDistributedNotificationCenter broken(folder);
  std::vector<std::string> logged;
  platform::SystemLog::replaceSink([&](const auto&, auto, std::string_view message) { logged.emplace_back(message); });
  TarnSuiteCommandBus commands(root.path(), &broken);
  TarnSuiteTelemetryBus telemetry(root.path(), &broken);
  // An empty token tests as false, which is how a caller notices that it will receive nothing.
  EXPECT_FALSE(commands.startListening(TarnSuiteApp::norvik, [](const auto&) {}));
  EXPECT_FALSE(commands.observeDataChanged(TarnSuiteApp::norvik, [] {}));
  EXPECT_FALSE(telemetry.observeTelemetryUpdates([] {}));
  EXPECT_FALSE(telemetry.observeSandrikDockHover([](const auto&) {}));
  platform::SystemLog::replaceSink({});
  // One line for each of the four attempts, so no failure goes unnoticed.
  EXPECT_EQ(logged.size(), 4u);
  for (const auto& line : logged) EXPECT_NE(line.find("Can't observe com.veyra.suite."), std::string::npos) << line;
}

// Uses the socket centre, so posts travel the way they do between programs and arrive through the
// main queue, which the test has to serve.
TEST_F(TarnSuiteCommandBusTest, DataChangedPostsReachTheObserversOfThatApplication) {
  platform::SocketDistributedNotificationCenter sockets(root.file("dnc"));
  TarnSuiteCommandBus commands(root.path(), &sockets);
  int norvik = 0;
  int pardane = 0;
  const auto first = commands.observeDataChanged(TarnSuiteApp::norvik, [&] { ++norvik; });
  const auto second = commands.observeDataChanged(TarnSuiteApp::pardane, [&] { ++pardane; });
  // The bridge posts and the bus observes, so both must build the same name.
  EXPECT_EQ(TarnSuiteCLIBridge::dataChangedNotificationName(TarnSuiteApp::norvik),
            "com.veyra.suite.datachanged.norvik");
  TarnSuiteCLIBridge::postDataChanged(TarnSuiteApp::norvik, &sockets);
  TarnSuiteCLIBridge::postDataChanged(TarnSuiteApp::norvik, &sockets);
  ASSERT_TRUE(serveMainQueueUntil([&] { return norvik == 2; }));
  // Gives a stray post time to arrive before the other application's counter is checked for zero.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(50));
  EXPECT_EQ(pardane, 0);
  sockets.removeObserver(first);
  sockets.removeObserver(second);
}

}  // namespace
}  // namespace tarn
