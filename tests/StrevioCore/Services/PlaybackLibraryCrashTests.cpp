// A writer killed at any moment leaves a document that is one of the libraries it committed: the old
// one or a newer one, never a partial or empty file.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Files/FileIO.h"
#include "StrevioCore/Services/PlaybackLibraryStore.h"
#include "tests/StrevioCore/Services/Helpers/LibraryCrashScript.h"
#include "tests/Support/TestSupport.h"

extern char** environ;

namespace strevio {
namespace {

// Every library the child can have committed, as document bytes, found by replaying its script on a
// store whose folder cannot be created (so the replay itself writes nothing).
std::set<std::string> committedDocuments() {
  test::TemporaryDirectory scratch;
  const std::string blocked = scratch.write("blocked", "a file where the folder would be");
  platform::ManualClock clock(test::kFixedDate);
  PlaybackLibraryStore replay(platform::Url::fileURL(blocked, true), 5, clock);
  std::set<std::string> documents = {replay.currentSnapshot().encodeDocument()};
  for (int step = 1; step <= test::kCrashScriptSteps; ++step) {
    test::applyCrashStep(replay, step);
    documents.insert(replay.currentSnapshot().encodeDocument());
  }
  replay.flushPendingWrites();
  return documents;
}

class Child {
 public:
  explicit Child(const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string program = LIBRARY_CRASH_CHILD;
    std::vector<char*> argv = {program.data(), const_cast<char*>(folder.c_str()), nullptr};
    const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
    if (error != 0) {
      pid_ = -1;
      throw std::runtime_error("could not start " + program);
    }
  }
  ~Child() {
    kill();
    if (output_ >= 0) ::close(output_);
  }

  // True once the child has opened its store.
  bool waitUntilReady() {
    std::string line;
    char c = 0;
    while (true) {
      const ssize_t got = ::read(output_, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      if (c == '\n') return line == "ready";
      line.push_back(c);
    }
  }

  // Waits for the child to finish its script by itself; returns its wait status.
  int wait() {
    if (pid_ < 0) return status_;
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status_;
  }

  // Kills the child (or reaps it when it already finished); returns its wait status.
  int kill() {
    if (pid_ < 0) return status_;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int status_ = 0;
};

TEST(PlaybackLibraryCrash, KilledWriterLeavesOneOfTheWrittenLibraries) {
  const std::set<std::string> committed = committedDocuments();
  ASSERT_EQ(committed.size(), static_cast<std::size_t>(test::kCrashScriptSteps) + 1);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  // The kills spread over the whole script, however fast this machine's disk runs it: one round left
  // to finish by itself gives the time it takes.
  std::chrono::microseconds scriptTime{0};
  {
    test::TemporaryDirectory folder;
    folder.write("library.json", PlaybackLibrarySnapshot().encodeDocument());
    Child child(folder.path());
    ASSERT_TRUE(child.waitUntilReady());
    const auto start = std::chrono::steady_clock::now();
    const int status = child.wait();
    scriptTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::uniform_int_distribution<int64_t> delayMicroseconds(0, std::max<int64_t>(scriptTime.count(), 1000));

  constexpr int kRounds = 20;
  const std::string initial = PlaybackLibrarySnapshot().encodeDocument();
  int killedWhileWorking = 0;
  int changedDocuments = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    test::TemporaryDirectory folder;
    const std::string document = folder.write("library.json", initial);

    Child child(folder.path());
    ASSERT_TRUE(child.waitUntilReady());
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    const int status = child.kill();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killedWhileWorking;

    const std::string bytes = platform::FileIO::readFile(document);
    EXPECT_TRUE(PlaybackLibrarySnapshot::decodeDocument(bytes)) << bytes;
    EXPECT_TRUE(committed.count(bytes)) << "the document is none of the committed libraries:\n" << bytes;
    if (bytes != initial) ++changedDocuments;
  }
  EXPECT_GT(changedDocuments, 0);
  // Rounds where the child finished first still count above, but some must have hit it mid-way.
  EXPECT_GT(killedWhileWorking, 0);
}

}  // namespace
}  // namespace strevio
