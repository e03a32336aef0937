/*
 * Checks notifications sent between processes as single datagrams over Unix sockets that lie in
 * one private folder, from the byte format up to the choice of that folder. Most cases pair a
 * centre in this process with a forked observer that reports over a pipe, or with a second centre
 * here. Handlers run only while a test serves the main queue, so leaving it unserved plays a busy
 * process, and SIGSTOP plays a peer that does not read. A fake centre without sockets is held to
 * the same rules for refusal and delivery.
 */
#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"

#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Logging/SystemLog.h"
#include "Platform/Notifications/Distributed/DistributedNotificationFrame.h"
#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"
#include "Platform/Notifications/Distributed/SocketDistributedNotificationCenter.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using strevio::test::serveMainQueueUntil;
using strevio::test::TemporaryDirectory;

// Lists the names ending in ".sock". A folder that cannot be opened gives an empty list, just like
// one without sockets.
std::vector<std::string> socketFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name.size() > 5 && name.substr(name.size() - 5) == ".sock") names.push_back(name);
    }
    ::closedir(directory);
  }
  return names;
}

// Reads one byte from the pipe within the time, or returns 0.
char readByte(int fd, std::chrono::milliseconds timeout) {
  pollfd descriptor{fd, POLLIN, 0};
  if (::poll(&descriptor, 1, static_cast<int>(timeout.count())) != 1) return 0;
  char byte = 0;
  // poll also reports a closed pipe. The read then returns 0 bytes and the result is 0, so a child
  // that has died looks the same as a timeout.
  return ::read(fd, &byte, 1) == 1 ? byte : 0;
}

// The result is stored because write may be declared so that ignoring it warns; a lost byte shows
// up as a timeout in the reader.
void writeByte(int fd, char byte) { [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1); }

// A child process that observes `name` in `folder`: it writes 'R' once listening, then one 'N' per
// notification received (or, with countTo, a single 'C' once that many arrived), and exits after
// `lifetime` or once done.
struct ObservingChild {
  // Set to -1 by a test that has reaped the child itself, so that the destructor does not signal a
  // process number the system may have given away again.
  pid_t pid = -1;
  int fromChild = -1;

  ObservingChild(const std::string& folder, const std::string& name, int countTo, std::chrono::seconds lifetime) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      // Lives outside the inner block so that the centre is destroyed, and its socket closed,
      // before _exit. _exit is used because the child must not run the exit handlers or flush the
      // buffers it copied from the test process.
      int exitCode = 0;
      {
        // Made after the fork: only the forking thread exists in a child, so a centre made earlier
        // would be there without its threads.
        SocketDistributedNotificationCenter center(folder);
        int received = 0;
        center.addObserver(name, [&](const DistributedNotificationCenter::Notification&) {
          ++received;
          if (countTo == 0) writeByte(fds[1], 'N');
          else if (received == countTo) writeByte(fds[1], 'C');
        });
        // Written only after addObserver has returned, so a parent that has read 'R' can post
        // without racing the registration.
        writeByte(fds[1], 'R');
        // With countTo 0 the condition stays false and the child serves its queue for the whole
        // lifetime; otherwise it stops at the wanted count.
        serveMainQueueUntil([&] { return countTo > 0 && received >= countTo; }, lifetime);
        // The parent sees only the low eight bits of an exit code: 1,000 would arrive as 232,
        // hence the cap at 255 below.
        exitCode = received;
      }
      ::_exit(exitCode > 255 ? 255 : exitCode);
    }
    ::close(fds[1]);
    // The parent has closed its copy of the write end, so the child's death ends the pipe and a
    // waiting read returns at once.
    fromChild = fds[0];
  }
  // SIGKILL also ends a stopped child, so tests need not continue it first. The wait afterwards
  // leaves no zombie behind.
  ~ObservingChild() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(fromChild);
  }
  bool waitReady() { return readByte(fromChild, 10s) == 'R'; }
};

// The system log's lines while the object lives; the centre's threads log too.
class LogCapture {
 public:
  // The sink holds a bare pointer to this object. Tests therefore declare the capture before their
  // centres, so that it outlives the threads that log through it.
  LogCapture() {
    SystemLog::replaceSink([this](const SystemLog&, SystemLog::Type, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(message);
    });
  }
  // Takes the sink away while the mutex and the lines still exist, as members are destroyed only
  // after this body.
  ~LogCapture() { SystemLog::replaceSink({}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Searches a copy, so the lock is not held during the search and logging threads are not kept
  // waiting.
  bool contains(std::string_view part) const {
    const auto all = lines();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The folder is only a path at first; nothing exists there until a centre or the test itself makes
// it. It is declared after the temporary directory because its value is built from it.
class DistributedNotificationCenterTests : public ::testing::Test {
 protected:
  TemporaryDirectory temporary;
  std::string folder = temporary.file("dnc");
};

// An absent object and an empty one have to stay different after decoding. The last row gives its
// length, 5 + 1 + 6 = 12, because a plain literal would end at the inner zero byte.
TEST(DistributedNotificationFrameTests, RoundTripsNamesAndObjects) {
  const std::vector<DistributedNotificationFrame> frames = {
      {"com.veyra.suite.telemetryUpdated", std::nullopt},
      {"com.veyra.suite.sandrikDockHover", "mini"},
      {"n", ""},
      {"name with\nnewline", std::string("bytes\0inside", 12)},
  };
  for (const auto& frame : frames) {
    const auto bytes = frame.encoded();
    ASSERT_TRUE(bytes) << frame.name;
    EXPECT_LE(bytes->size(), DistributedNotificationFrame::maxBytes);
    EXPECT_EQ(DistributedNotificationFrame::decode(*bytes), frame) << frame.name;
  }
}

// A frame is four marker bytes, one flag byte, a name length of two bytes with the high byte
// first, the name, and then the object if the flag is 1.
TEST(DistributedNotificationFrameTests, RefusesFramesOverTheCapAndMalformedBytes) {
  EXPECT_FALSE((DistributedNotificationFrame{"", std::nullopt}.encoded()));
  EXPECT_FALSE((DistributedNotificationFrame{"n", std::string(4096, 'x')}.encoded()));
  // Seven bytes of header and one of name leave 4,088 for the object, which makes a frame of
  // exactly 4,096 bytes.
  EXPECT_TRUE((DistributedNotificationFrame{"n", std::string(4096 - 8, 'x')}.encoded()));
  const auto good = *DistributedNotificationFrame{"name", "obj"}.encoded();
  // Slices of the good frame follow its layout: offset 4 is the flag, 5 and 6 are the name length,
  // and the name starts at 7. Literals with zero bytes carry an explicit length, or they would be
  // cut short.
  const std::vector<std::string> bad = {
      "",
      "VDN1",
      "XDN1" + good.substr(4),
      good.substr(0, 4) + '\x02' + good.substr(5),   // unknown flag
      good.substr(0, 5) + std::string("\x00\x00", 2),  // empty name
      good.substr(0, 5) + std::string("\xff\xff", 2) + "name",  // name longer than the frame
      std::string("VDN1\x00\x00\x01nX", 9),  // bytes after a frame without object
      std::string("VDN1\x01\x00\x01n", 8) + std::string(4096, 'x'),  // over the cap
  };
  for (const auto& bytes : bad) EXPECT_FALSE(DistributedNotificationFrame::decode(bytes)) << bytes.size();
}

TEST_F(DistributedNotificationCenterTests, DeliversToObserversInThePostersOwnProcessOnTheMainQueue) {
  SocketDistributedNotificationCenter center(folder);
  const auto testThread = std::this_thread::get_id();
  std::vector<std::optional<std::string>> objects;
  bool onTestThread = true;
  int others = 0;
  center.addObserver("com.veyra.suite.sandrikDockHover", [&](const DistributedNotificationCenter::Notification& n) {
    // Accumulates over all calls, so a single delivery on another thread keeps it false.
    onTestThread = onTestThread && std::this_thread::get_id() == testThread;
    objects.push_back(n.object);
  });
  const auto otherToken = center.addObserver("other", [&](const auto&) { ++others; });
  center.removeObserver(otherToken);

  center.post("com.veyra.suite.sandrikDockHover", "studio");
  center.post("other");
  center.post("com.veyra.suite.sandrikDockHover");
  // The posts above only queue work. Handlers run inside this call, on the thread that serves the
  // queue.
  ASSERT_TRUE(serveMainQueueUntil([&] { return objects.size() == 2; }, 10s));
  EXPECT_EQ(objects[0], std::optional<std::string>("studio"));
  EXPECT_EQ(objects[1], std::nullopt);
  EXPECT_TRUE(onTestThread);
  // Nothing signals that a delivery did not happen, so the queue is served a little longer to give
  // a wrong one time to show.
  strevio::test::serveMainQueueFor(50ms);
  EXPECT_EQ(others, 0);

  struct stat info {};
  // lstat does not follow links, so this is the mode of the entry itself. With 0700 other ordinary
  // users can neither list the folder nor reach the sockets in it.
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DistributedNotificationCenterTests, AForkedObserverGetsTheParentsPostWithin100Milliseconds) {
  ObservingChild child(folder, "com.veyra.suite.telemetryUpdated", 0, 20s);
  ASSERT_TRUE(child.waitReady());
  // Created after the child has forked and reported ready, so the fork copies no running centre
  // and the observer's socket is there before the first post.
  SocketDistributedNotificationCenter center(folder);
  center.post("com.veyra.suite.telemetryUpdated");
  EXPECT_EQ(readByte(child.fromChild, 100ms), 'N');
  // A name the child does not observe reaches no handler.
  center.post("com.veyra.suite.command.norvik");
  // 0 means that no byte came in time, which is the wanted result here.
  EXPECT_EQ(readByte(child.fromChild, 200ms), 0);
}

TEST_F(DistributedNotificationCenterTests, AThousandPostsInABurstReachAnObserverStoppedForSecondsOnceItRuns) {
  ObservingChild child(folder, "burst", 1000, 60s);
  ASSERT_TRUE(child.waitReady());
  SocketDistributedNotificationCenter center(folder);
  // The observer cannot read while stopped: its socket queue fills after a few datagrams, yet every
  // post returns, and it stays stopped well after the last post.
  ::kill(child.pid, SIGSTOP);
  // Each post must report success although nobody reads: accepting a notification does not depend
  // on the peer taking it.
  for (int index = 0; index < 1000; ++index) EXPECT_TRUE(center.post("burst", std::to_string(index)));
  std::this_thread::sleep_for(3s);
  ::kill(child.pid, SIGCONT);
  EXPECT_EQ(readByte(child.fromChild, 30s), 'C');
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  child.pid = -1;
  ASSERT_TRUE(WIFEXITED(status));
  // The exact count is already shown by 'C', which the child writes only at its thousandth
  // notification.
  EXPECT_EQ(WEXITSTATUS(status), 255);  // 1,000 received, capped to one byte
  // No post was given up on the way, so the backlog was held for the whole pause and not thinned
  // out.
  EXPECT_EQ(center.statistics().droppedOutgoing, 0u);
}

TEST_F(DistributedNotificationCenterTests, AStoppedPeerDelaysNoLivePeerWhateverOrderTheFolderListsThem) {
  // Made live, stopped, live: whichever way the folder lists them, one live peer comes after the stopped one.
  ObservingChild first(folder, "burst", 1001, 60s);
  ASSERT_TRUE(first.waitReady());
  ObservingChild stopped(folder, "burst", 1001, 60s);
  ASSERT_TRUE(stopped.waitReady());
  ObservingChild last(folder, "burst", 1001, 60s);
  ASSERT_TRUE(last.waitReady());
  ::kill(stopped.pid, SIGSTOP);
  SocketDistributedNotificationCenter center(folder);
  // Runs from 0 to 1000 inclusive, which is 1,001 posts and so the count at which each child
  // writes its 'C'.
  for (int index = 0; index <= 1000; ++index) center.post("burst", std::to_string(index));
  // A live peer behind one that does not read once waited seconds for it on every batch.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(readByte(first.fromChild, 10s), 'C');
  EXPECT_EQ(readByte(last.fromChild, 10s), 'C');
  // One clock covers both live peers, so the order in which they are read does not matter. It
  // starts after the last post, which leaves the time spent posting out of the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
  // And the stopped one still gets everything once it runs.
  ::kill(stopped.pid, SIGCONT);
  EXPECT_EQ(readByte(stopped.fromChild, 30s), 'C');
}

TEST_F(DistributedNotificationCenterTests, ABusyMainThreadHoldsABoundedInboxAndTheDropsAreCountedAndLogged) {
  LogCapture log;
  SocketDistributedNotificationCenter receiver(folder);
  std::size_t handled = 0;
  receiver.addObserver("flood", [&](const auto&) { ++handled; });
  SocketDistributedNotificationCenter sender(folder);
  // The main queue is not served meanwhile: this thread is the busy main thread.
  const std::string object(4000, 'x');
  constexpr uint64_t posts = 20000;
  for (uint64_t index = 0; index < posts; ++index) sender.post("flood", object);
  // The sending side has to be finished first, or its drop count could still grow after it is read
  // below.
  ASSERT_TRUE(sender.waitUntilSent(30s));
  // Refused or pushed out on the sending side, or else sent.
  const uint64_t sent = posts - sender.statistics().droppedOutgoing;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  auto stats = receiver.statistics();
  // A notification that was sent ends up either pending or counted as dropped, so the receiver has
  // taken in everything once the two add up to the number sent. The deadline keeps a lost one from
  // looping forever.
  while (stats.pendingDeliveries + stats.droppedIncoming < sent && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    stats = receiver.statistics();
  }
  EXPECT_EQ(stats.pendingDeliveries, SocketDistributedNotificationCenter::maxPendingDeliveries);
  EXPECT_EQ(stats.pendingDeliveries + stats.droppedIncoming, sent);
  // Nothing more is arriving, so the last snapshot says exactly how many handler calls to expect.
  ASSERT_TRUE(serveMainQueueUntil([&] { return handled == stats.pendingDeliveries; }, 10s));
  strevio::test::serveMainQueueFor(50ms);
  EXPECT_EQ(handled, SocketDistributedNotificationCenter::maxPendingDeliveries);
  // The whole count has to stand in one line; partial counts spread over several lines would not
  // match.
  const std::string expected = "Dropped " + std::to_string(stats.droppedIncoming) + " incoming notifications";
  EXPECT_TRUE(log.contains(expected)) << expected;
}

TEST_F(DistributedNotificationCenterTests, ThePostsForAPeerThatNeverReadsStayBoundedAndTheDropsAreLogged) {
  LogCapture log;
  ObservingChild child(folder, "flood", 0, 60s);
  ASSERT_TRUE(child.waitReady());
  ::kill(child.pid, SIGSTOP);
  constexpr int posts = 20000;
  {
    // The inner block closes the centre before the log is examined, so lines written while it
    // shuts down are found too.
    SocketDistributedNotificationCenter center(folder);
    const std::string object(4000, 'x');
    for (int index = 0; index < posts; ++index) center.post("flood", object);
    // What the peer's socket and its queue hold stays bounded; the rest is dropped, not kept.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Ends early if the backlog empties and otherwise after 30 seconds. The checks below take a
    // fresh snapshot and hold in either case.
    while (center.statistics().queuedPosts > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    const auto stats = center.statistics();
    EXPECT_LE(stats.queuedPosts, SocketDistributedNotificationCenter::maxQueuedFrames);
    // At most the queue for this peer plus 1,024 frames in the socket may escape dropping, so the
    // remainder of the 20,000 has to appear in the count.
    EXPECT_GE(stats.droppedOutgoing,
              posts - SocketDistributedNotificationCenter::maxFramesPerPeer - 1024);  // the socket's own queue
  }
  EXPECT_TRUE(log.contains("notifications for the peer at"));
}

TEST_F(DistributedNotificationCenterTests, APostOverTheFrameSizeIsRefusedAndLogged) {
  LogCapture log;
  SocketDistributedNotificationCenter center(folder);
  FakeDistributedNotificationCenter fake;
  // Seven bytes of header and four for "name" are taken off, so this object fills a frame to the
  // last byte and one more character is too many.
  const std::string fits(DistributedNotificationFrame::maxBytes - 7 - 4, 'x');
  // The fake must refuse the same posts as the real centre, or code tested against it would meet
  // refusals only in production.
  for (DistributedNotificationCenter* each :
       {static_cast<DistributedNotificationCenter*>(&center), static_cast<DistributedNotificationCenter*>(&fake)}) {
    EXPECT_TRUE(each->post("name", fits));
    EXPECT_FALSE(each->post("name", fits + "x"));
    EXPECT_FALSE(each->post(""));
  }
  const auto logged = log.lines();
  // Two posts are refused by each centre, four in all, yet just two lines are expected.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("Dropped the notification 'name'"), std::string::npos) << logged[0];
  // A refused post leaves no record; only the one that fitted is kept.
  EXPECT_EQ(fake.posted().size(), 1u);
}

TEST_F(DistributedNotificationCenterTests, ACrashedObserversSocketIsRemovedByTheNextPost) {
  ObservingChild child(folder, "anything", 0, 60s);
  ASSERT_TRUE(child.waitReady());
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
  child.pid = -1;
  // SIGKILL gives the child no chance to clean up, so its socket file is still there with nobody
  // behind it.
  ASSERT_EQ(socketFiles(folder).size(), 1u);

  SocketDistributedNotificationCenter center(folder);
  center.post("anything");
  // The stale file is removed in the course of sending, which goes on after post() has returned,
  // so the folder is examined only after this wait.
  ASSERT_TRUE(center.waitUntilSent(10s));
  EXPECT_TRUE(socketFiles(folder).empty());
}

TEST_F(DistributedNotificationCenterTests, ALiveObserversSocketStaysAndItsOwnIsRemovedWhenTheCentreCloses) {
  std::string path;
  {
    SocketDistributedNotificationCenter center(folder);
    center.addObserver("x", [](const auto&) {});
    // Read after addObserver, when the centre listens, and copied out because the path is checked
    // again after the centre has gone.
    path = center.socketPath().value();
    center.post("x");
    ASSERT_TRUE(center.waitUntilSent(10s));
    // Posting must clear away dead sockets only; the centre's own, which is live, has to survive
    // its own post.
    EXPECT_EQ(socketFiles(folder).size(), 1u);
  }
  EXPECT_FALSE(FileIO::exists(path));
}

// The sender connects while it may, then sends as `uid`: the kernel stamps the credentials of the
// moment of sending.
void sendFrameAs(const std::string& socketPath, uid_t uid, gid_t gid) {
  // Encoded before the fork, which leaves the child with little more than system calls to make.
  const std::string frame = *DistributedNotificationFrame{"probe", "from child"}.encoded();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed, so the copied path stays terminated as long as it is shorter than
    // sun_path.
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    // Groups go first and the user last, because after setuid the process no longer has the right
    // to change its groups. Connecting had to come earlier still, as the folder's mode shuts the
    // other user out. The exit codes 2, 3 and 4 tell which step failed.
    if (::getuid() != uid && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
    ::_exit(::send(fd, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size()) ? 0 : 4);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DistributedNotificationCenterTests, APostFromAnotherUserIsDroppedAndOneFromThisUserDelivered) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching a child to another user needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  // Copied at once, since getpwnam returns storage that a later lookup may overwrite.
  const uid_t otherUid = nobody->pw_uid;
  const gid_t otherGid = nobody->pw_gid;

  SocketDistributedNotificationCenter center(folder);
  std::vector<std::string> seen;
  center.addObserver("probe", [&](const auto& n) { seen.push_back("probe:" + n.object.value_or("")); });
  center.addObserver("marker", [&](const auto&) { seen.push_back("marker"); });
  const std::string path = center.socketPath().value();

  struct Case {
    uid_t uid;
    gid_t gid;
    std::vector<std::string> expected;
  };
  // The same frame is sent in both cases and only the sender's user differs, so nothing else can
  // explain a different outcome.
  const std::vector<Case> cases = {
      {otherUid, otherGid, {"marker"}},
      {::getuid(), ::getgid(), {"probe:from child", "marker"}},
  };
  for (const auto& testCase : cases) {
    seen.clear();
    sendFrameAs(path, testCase.uid, testCase.gid);
    // The child's datagram is queued before the marker: were it kept, it would arrive first.
    center.post("marker");
    // The marker serves as the end signal: once it has been handled, an earlier datagram has
    // either been delivered or been dropped for good.
    ASSERT_TRUE(serveMainQueueUntil([&] { return !seen.empty() && seen.back() == "marker"; }, 10s));
    EXPECT_EQ(seen, testCase.expected) << testCase.uid;
  }
}

TEST_F(DistributedNotificationCenterTests, RefusesAFolderThatIsASymbolicLinkOrAnotherUsers) {
  const std::string target = temporary.file("elsewhere");
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  // The target belongs to this user and has mode 0700, so the link itself is the only thing there
  // is to object to.
  ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
  EXPECT_THROW(SocketDistributedNotificationCenter::ensureRendezvousFolder(folder), DistributedNotificationError);
  {
    SocketDistributedNotificationCenter center(folder);
    // Observing reports the bad folder to the caller, whereas posting to it below must pass
    // without an exception.
    EXPECT_THROW(center.addObserver("x", [](const auto&) {}), DistributedNotificationError);
    center.post("x");  // never throws
    // A post that has nowhere to go must not stay queued, or this wait would run into its limit.
    EXPECT_TRUE(center.waitUntilSent(10s));
  }
  // Looks through the real path to make sure that no socket was placed behind the link.
  EXPECT_TRUE(socketFiles(target).empty());

  const std::string plainFile = temporary.write("file", "x");
  EXPECT_THROW(SocketDistributedNotificationCenter::ensureRendezvousFolder(plainFile), DistributedNotificationError);

  // Giving a folder to another user takes root, so an ordinary user tests the same rule on a
  // folder that root already owns.
  if (::geteuid() == 0) {
    const std::string foreign = temporary.file("foreign");
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_THROW(SocketDistributedNotificationCenter::ensureRendezvousFolder(foreign), DistributedNotificationError);
  } else {
    // Root's own folder is another user's folder here.
    EXPECT_THROW(SocketDistributedNotificationCenter::ensureRendezvousFolder("/"), DistributedNotificationError);
  }
}

TEST_F(DistributedNotificationCenterTests, TightensAnOwnFolderThatOthersCouldEnter) {
  // mkdir's mode is reduced by the umask, so the chmod that follows makes sure the folder really
  // starts at 0755.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ::chmod(folder.c_str(), 0755);
  // An own folder that is too open gets corrected and used, unlike a foreign one, which is
  // refused.
  EXPECT_EQ(SocketDistributedNotificationCenter::ensureRendezvousFolder(folder), folder);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

using strevio::test::ScopedVariable;

TEST(DistributedNotificationCenterLocationTests, UsesTheRuntimeFolderElseAFolderOfTheUserInTmp) {
  {
    // This test makes no such folder: the location is expected to follow from the variable's text
    // alone.
    ScopedVariable runtime("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(SocketDistributedNotificationCenter::rendezvousLocation(), "/run/user/1234/veyra-dnc");
  }
  strevio::test::TemporaryDirectory shared;
  const std::string own = shared.path() + "/veyra-dnc-" + std::to_string(::geteuid());
  // A relative path counts as if the variable were not set, so both values must lead to the folder
  // named after the user's number.
  for (const std::optional<std::string>& runtime :
       {std::optional<std::string>("relative"), std::optional<std::string>()}) {
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(SocketDistributedNotificationCenter::rendezvousLocation(shared.path()), own);
    EXPECT_EQ(SocketDistributedNotificationCenter::rendezvousLocation(),
              "/tmp/veyra-dnc-" + std::to_string(::geteuid()));
  }
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  // Finding the name already taken is no obstacle when it is a folder of this user, as it will be
  // on every start after the first.
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  EXPECT_EQ(SocketDistributedNotificationCenter::rendezvousLocation(shared.path()), own);
}

// Another user may make the shared name first; what stands there then is never used.
TEST(DistributedNotificationCenterLocationTests, SomethingThatIsNotTheUsersOwnFolderInTmpSendsItToItsStateFolder) {
  strevio::test::ScopedHome home;
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  strevio::test::TemporaryDirectory shared;
  const std::string name = shared.path() + "/veyra-dnc-" + std::to_string(::geteuid());
  const std::string state = home.root().path() + "/state";
  // Each entry puts something other than a folder under the expected name. Both kinds can be
  // removed with unlink, which frees the name for the next round.
  const std::vector<std::function<void()>> squatters = {
      [&] { ASSERT_EQ(::symlink(shared.path().c_str(), name.c_str()), 0); },
      [&] { shared.write(FilePaths::lastComponent(name), "x"); },
  };
  for (const auto& squat : squatters) {
    squat();
    {
      // Limited to this block so that the variable is restored before the case without a state
      // folder begins.
      ScopedVariable stateHome("XDG_STATE_HOME", state);
      EXPECT_EQ(SocketDistributedNotificationCenter::rendezvousLocation(shared.path()), state + "/veyra-dnc");
    }
    ScopedVariable noStateHome("XDG_STATE_HOME", std::nullopt);
    // With no state folder set, the last resort is the cache folder in the user's home.
    const std::string cache = home.root().path() + "/home/.cache/veyra-dnc";
    EXPECT_EQ(SocketDistributedNotificationCenter::rendezvousLocation(shared.path()), cache);
    // Its parents need not exist yet.
    EXPECT_EQ(SocketDistributedNotificationCenter::ensureRendezvousFolder(cache), cache);
    ::unlink(name.c_str());
  }
}

TEST(DistributedNotificationCenterLocationTests, AFolderAnotherUserMadeFirstInTmpIsLeftAloneAndPostsStillArrive) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a folder as another user needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  strevio::test::ScopedHome home;
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedVariable noStateHome("XDG_STATE_HOME", std::nullopt);
  strevio::test::TemporaryDirectory shared;
  // Like /tmp: everybody may create entries, while the sticky bit lets only an entry's owner, the
  // directory's owner or root remove them.
  ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
  const std::string name = shared.path() + "/veyra-dnc-" + std::to_string(::geteuid());
  // The other user makes our name first, open to everyone.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child gives up root for good, groups first, so that the folder really belongs to the
    // other user. Clearing the umask then keeps the full 0777, which makes it usable by everyone
    // and leaves ownership as the reason to avoid it.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
    ::umask(0);
    ::_exit(::mkdir(name.c_str(), 0777) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::string folder = SocketDistributedNotificationCenter::rendezvousLocation(shared.path());
  EXPECT_EQ(folder, home.root().path() + "/home/.cache/veyra-dnc");
  SocketDistributedNotificationCenter center(folder);
  int received = 0;
  center.addObserver("x", [&](const auto&) { ++received; });
  EXPECT_TRUE(center.post("x"));
  EXPECT_TRUE(serveMainQueueUntil([&] { return received == 1; }, 10s));
  // No socket may turn up in the other user's folder, even though it would have been writable.
  EXPECT_TRUE(socketFiles(name).empty());
}

TEST(FakeDistributedNotificationCenterTests, RecordsPostsAndDeliversOnTheMainQueue) {
  FakeDistributedNotificationCenter center;
  std::vector<std::optional<std::string>> objects;
  int removedCalls = 0;
  center.addObserver("a", [&](const auto& n) { objects.push_back(n.object); });
  const auto removed = center.addObserver("a", [&](const auto&) { ++removedCalls; });
  center.post("a", "one");
  center.removeObserver(removed);  // before the queue ran: it gets nothing
  center.post("b");
  // post() itself calls nobody; the handler has to wait until the main queue is served.
  EXPECT_TRUE(objects.empty());
  ASSERT_TRUE(serveMainQueueUntil([&] { return objects.size() == 1; }, 10s));
  EXPECT_EQ(objects[0], std::optional<std::string>("one"));
  EXPECT_EQ(removedCalls, 0);
  // Posts are recorded whether or not somebody observes the name, so "b" counts as well.
  ASSERT_EQ(center.posted().size(), 2u);
  EXPECT_EQ(center.posted()[1].name, "b");
  EXPECT_EQ(center.observerCount("a"), 1u);
}

TEST(FakeDistributedNotificationCenterTests, ADeliveryQueuedWhenTheCentreGoesIsDropped) {
  int calls = 0;
  {
    FakeDistributedNotificationCenter center;
    center.addObserver("a", [&](const auto&) { ++calls; });
    center.post("a");
  }
  // The delivery is still queued when the centre is destroyed. Serving the queue now shows that it
  // is skipped and does not reach a handler of a centre that is gone.
  strevio::test::serveMainQueueFor(20ms);
  EXPECT_EQ(calls, 0);
}

TEST_F(DistributedNotificationCenterTests, ADeliveryQueuedWhenTheCentreGoesIsDropped) {
  int calls = 0;
  {
    SocketDistributedNotificationCenter center(folder);
    center.addObserver("a", [&](const auto&) { ++calls; });
    center.post("a");
    // Covers the sending half only; the short sleep after it gives the receiving side time to put
    // the delivery on the main queue, which is the state this test needs.
    ASSERT_TRUE(center.waitUntilSent(10s));
    std::this_thread::sleep_for(20ms);  // lets the receiver queue the delivery
  }
  strevio::test::serveMainQueueFor(20ms);
  EXPECT_EQ(calls, 0);
}

TEST(DistributedNotificationCenterDefaultTests, AnInstalledCentreReplacesTheProcessWideOne) {
  FakeDistributedNotificationCenter fake;
  DistributedNotificationCenter::setDefaultCenter(&fake);
  DistributedNotificationCenter::defaultCenter().post("x");
  // The default refers to an object on this stack, so it must be reset before the fake goes out of
  // scope.
  DistributedNotificationCenter::setDefaultCenter(nullptr);
  EXPECT_EQ(fake.posted().size(), 1u);
}

}  // namespace
}  // namespace platform
