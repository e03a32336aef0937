/*
 * Checks ProcApplicationWorkspace against real processes, and its fake counterpart against plain
 * values. Tests build small ".app" folders in a temporary directory, start copies of a sleep
 * program or a script from them, and compare what the workspace lists, opens or activates.
 * Children start asynchronously, so results are polled up to a deadline. Activation is tried on
 * this process, on a finished one, and on a sibling that runs on its own session bus and reports
 * back through pipes. Helper objects kill or dismiss their children on destruction, so they are
 * declared after the folder their program lives in.
 */
#include "Platform/Workspace/ProcApplicationWorkspace.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Bundle/PropertyList.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Workspace/FakeApplicationWorkspace.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TestSupport.h"

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

// "<folder>/<name>.app" with Contents/Info.plist and Contents/MacOS/<executable> copied from `program`.
std::string makeBundle(const std::string& folder, const std::string& name, const PlistDictionary& info,
                       const std::string& executable, const std::string& program) {
  // The folders must exist before either file is written. A name can be used once per folder,
  // because copy_file throws when its target is already there.
  const std::string bundle = folder + "/" + name + ".app";
  fs::create_directories(bundle + "/Contents/MacOS");
  std::ofstream(bundle + "/Contents/Info.plist") << PropertyList::serialize(PlistValue(info));
  // A real copy, not a link: the kernel resolves links, so a process started through one would
  // show the path of `program` instead of a path inside the bundle.
  fs::copy_file(program, bundle + "/Contents/MacOS/" + executable);
  // Replaces the whole mode with rwx for the owner, so that a script just written as a plain text
  // file can be run too.
  fs::permissions(bundle + "/Contents/MacOS/" + executable, fs::perms::owner_all);
  return bundle;
}

// A child of this test that sleeps until it is killed.
class SleepingChild {
 public:
  explicit SleepingChild(const std::string& program) {
    // posix_spawn takes an array of non-const char pointers ending in null, so the arguments live
    // in local strings that outlast the call. The 60 seconds end the child even if the destructor
    // never runs.
    std::string name = program;
    std::string seconds = "60";
    std::vector<char*> argv = {name.data(), seconds.data(), nullptr};
    // posix_spawn leaves the pid unspecified when it fails, so it is put back to -1 for the checks
    // in the destructor and in the tests.
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SleepingChild() {
    // This guard matters: kill with -1 would signal every process the user may signal, and with 0
    // the test's own process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Waiting after the kill reaps the child, so no zombie keeps its entry in /proc for later
    // tests.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Polls the workspace until it lists the process, at most two seconds: /proc shows a spawned child's
// new executable only once it has run exec.
std::optional<RunningApplication> waitForProcess(const ApplicationWorkspace& workspace, pid_t pid,
                                                 const std::string& expectedName) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // 200 rounds of 10 ms sleep already make up the two seconds. Listing the processes takes time as
  // well, so on a slow machine the deadline ends the loop first.
  for (int attempt = 0; attempt < 200 && std::chrono::steady_clock::now() < deadline; ++attempt) {
    for (const auto& application : workspace.runningApplications()) {
      // Both must match: an entry with the right pid but another name is passed over and looked at
      // again in the next round.
      if (application.processIdentifier == pid && application.localizedName == expectedName) return application;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Gives the first sleep program that may be executed, or an empty string, on which the callers
// skip their test.
std::string sleepProgram() {
  for (const char* candidate : {"/usr/bin/sleep", "/bin/sleep"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

TEST(ProcApplicationWorkspaceTests, FindsAProcessStartedFromABundleByIdentifierAndName) {
  const std::string sleep = sleepProgram();
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  strevio::test::TemporaryDirectory folder;
  const std::string bundle = makeBundle(
      folder.path(), "Norvik",
      {{"CFBundleIdentifier", "com.veyra.norvik"}, {"CFBundleName", "Norvik"}, {"CFBundleExecutable", "norvikd"}},
      "norvikd", sleep);
  // Declared after `folder`, so it is destroyed first: the child is dead before its executable is
  // removed.
  SleepingChild child(bundle + "/Contents/MacOS/norvikd");
  ASSERT_GT(child.pid(), 0);

  ProcApplicationWorkspace workspace;
  const auto found = waitForProcess(workspace, child.pid(), "Norvik");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->bundleIdentifier, "com.veyra.norvik");
  EXPECT_EQ(found->bundlePath, bundle);
}

// The copy lies directly in the temporary folder, with no bundle around it. The name then comes
// from the file name, and both bundle fields must be absent rather than empty.
TEST(ProcApplicationWorkspaceTests, APlainProcessIsNamedAfterItsExecutable) {
  const std::string sleep = sleepProgram();
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  strevio::test::TemporaryDirectory folder;
  const std::string program = folder.path() + "/plain-sleeper";
  fs::copy_file(sleep, program);
  fs::permissions(program, fs::perms::owner_all);
  SleepingChild child(program);
  ASSERT_GT(child.pid(), 0);

  ProcApplicationWorkspace workspace;
  const auto found = waitForProcess(workspace, child.pid(), "plain-sleeper");
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->bundleIdentifier.has_value());
  EXPECT_FALSE(found->bundlePath.has_value());
}

TEST(ProcApplicationWorkspaceTests, ListsThisProcessInOrderOfProcessIdentifier) {
  ProcApplicationWorkspace workspace;
  const auto applications = workspace.runningApplications();
  bool sawSelf = false;
  for (std::size_t i = 0; i < applications.size(); ++i) {
    if (applications[i].processIdentifier == ::getpid()) sawSelf = true;
    if (i > 0) {
      // Strictly less, so a process listed twice fails as well as one out of order.
      EXPECT_LT(applications[i - 1].processIdentifier, applications[i].processIdentifier);
    }
  }
  EXPECT_TRUE(sawSelf);
}

// The constructor argument replaces the folder that processes are read from. One that does not
// exist must give an empty list, not an exception.
TEST(ProcApplicationWorkspaceTests, AMissingProcessFolderListsNothing) {
  strevio::test::TemporaryDirectory folder;
  EXPECT_TRUE(ProcApplicationWorkspace(folder.path() + "/none").runningApplications().empty());
}

// describeExecutable works from a path and a process name alone, so no process is started here and
// 42 is an arbitrary identifier.
TEST(ProcApplicationWorkspaceTests, DescribesExecutablePaths) {
  strevio::test::TemporaryDirectory folder;
  const std::string sleep = sleepProgram();
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  // CFBundleDisplayName wins over CFBundleName: the expected name is "Shown Name", not "Short".
  const std::string named = makeBundle(
      folder.path(), "Shown", {{"CFBundleDisplayName", "Shown Name"}, {"CFBundleName", "Short"}}, "shown", sleep);
  // With neither name key in the property list, the name falls back to the folder's, "Bare.app"
  // giving "Bare". NoPlist.app below shows the same without any property list.
  const std::string bare = makeBundle(folder.path(), "Bare", {{"CFBundleIdentifier", "com.veyra.bare"}}, "bare", sleep);
  fs::create_directories(folder.path() + "/NoPlist.app/Contents/MacOS");

  struct Row {
    std::string executable;
    std::string processName;
    std::optional<std::string> identifier;
    std::optional<std::string> name;
    bool inBundle;
  };
  // The last three rows are outside a bundle, so the process name is used. An ".app" folder is not
  // enough without Contents/MacOS (Tool.app), nor is Contents/MacOS without an ".app" folder above
  // it. An empty path stands for a process whose executable is unknown.
  const std::vector<Row> rows = {
      {named + "/Contents/MacOS/shown", "shown", std::nullopt, "Shown Name", true},
      {bare + "/Contents/MacOS/bare", "bare", "com.veyra.bare", "Bare", true},
      {folder.path() + "/NoPlist.app/Contents/MacOS/x", "x", std::nullopt, "NoPlist", true},
      // Not the Contents/MacOS layout.
      {folder.path() + "/Tool.app/bin/tool", "tool", std::nullopt, "tool", false},
      {folder.path() + "/Contents/MacOS/thing", "thing", std::nullopt, "thing", false},
      {"", "kworker", std::nullopt, "kworker", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.executable);
    const auto application = ProcApplicationWorkspace::describeExecutable(42, row.executable, row.processName);
    EXPECT_EQ(application.processIdentifier, 42);
    EXPECT_EQ(application.bundleIdentifier, row.identifier);
    EXPECT_EQ(application.localizedName, row.name);
    EXPECT_EQ(application.bundlePath.has_value(), row.inBundle);
  }
}

TEST(ProcApplicationWorkspaceTests, OpensTheBundleExecutableWithoutAShell) {
  strevio::test::TemporaryDirectory folder;
  // The script records how it was started: by the bundle executable's own path, not through a shell line.
  const std::string script = folder.path() + "/script";
  // Written aside and moved into place, so the test never reads half a line.
  std::ofstream(script) << "#!/bin/sh\necho \"$0 $(pwd) $#\" > '" << folder.path() << "/started.tmp' && mv '"
                        << folder.path() << "/started.tmp' '" << folder.path() << "/started'\n";
  const std::string bundle =
      makeBundle(folder.path(), "Tolvern", {{"CFBundleExecutable", "tolvern"}}, "tolvern", script);

  ProcApplicationWorkspace workspace;
  ASSERT_TRUE(workspace.openApplication(bundle, true));
  // openApplication may return before the script has written anything, so the result is polled. A
  // missing file and an empty one both read as "not yet".
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string started;
  while (std::chrono::steady_clock::now() < deadline) {
    started = strevio::test::readFileOrEmpty(folder.path() + "/started");
    if (!started.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Started by its own path, in "/", with no arguments.
  EXPECT_EQ(started, bundle + "/Contents/MacOS/tolvern / 0\n");
}

TEST(ProcApplicationWorkspaceTests, RefusesFoldersThatAreNoRunnableBundle) {
  strevio::test::TemporaryDirectory folder;
  const std::string sleep = sleepProgram();
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  // Each bundle fails for one reason of its own. Here the file "a" exists and can be run, but no
  // CFBundleExecutable names it.
  const std::string noExecutableKey = makeBundle(folder.path(), "A", {{"CFBundleName", "A"}}, "a", sleep);
  // From Contents/MacOS this path climbs three levels and ends at "b" beside B.app, outside the
  // bundle.
  const std::string escaping = makeBundle(folder.path(), "B", {{"CFBundleExecutable", "../../../b"}}, "b", sleep);
  // The property list names "other" while the file on disk is "c".
  const std::string missing = makeBundle(folder.path(), "C", {{"CFBundleExecutable", "other"}}, "c", sleep);
  const std::string notExecutable = makeBundle(folder.path(), "D", {{"CFBundleExecutable", "d"}}, "d", sleep);
  // Takes away the execute permission that makeBundle gave, leaving a file that is present but
  // cannot be run.
  fs::permissions(notExecutable + "/Contents/MacOS/d", fs::perms::owner_read | fs::perms::owner_write);
  // Here "e" is a folder. Folders usually carry the execute bit, so a permission check alone would
  // accept it.
  fs::create_directories(folder.path() + "/E.app/Contents/MacOS/e");
  std::ofstream(folder.path() + "/E.app/Contents/Info.plist")
      << PropertyList::serialize(PlistValue(PlistDictionary{{"CFBundleExecutable", "e"}}));

  ProcApplicationWorkspace workspace;
  // The last two paths have no bundle at all: a folder that does not exist and an empty string.
  for (const std::string& path : {noExecutableKey, escaping, missing, notExecutable, folder.path() + "/E.app",
                                  folder.path() + "/absent.app", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(workspace.openApplication(path, true));
  }
}

TEST(ProcApplicationWorkspaceTests, ActivatingALiveProcessPostsTheRequestAndAGoneOneFails) {
  std::vector<pid_t> requests;
  auto& center = NotificationCenter::defaultCenter();
  const auto token = center.addObserver(std::string(ProcApplicationWorkspace::activationRequestNotification),
                                        [&](const Notification& notification) {
                                          if (const auto* pid = notification.objectAs<pid_t>())
                                            requests.push_back(*pid);
                                        });
  ProcApplicationWorkspace workspace;
  RunningApplication self;
  self.processIdentifier = ::getpid();
  // This process is alive and is the one observing, so the request arrives as a notification
  // carrying its pid.
  EXPECT_TRUE(workspace.activate(self));

  pid_t finished = -1;
  std::string program = "/bin/true";
  std::vector<char*> argv = {program.data(), nullptr};
  ASSERT_EQ(::posix_spawn(&finished, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // The child has to be reaped before the check. Until then it is a zombie whose pid still exists,
  // and it could pass for a live process.
  int status = 0;
  ::waitpid(finished, &status, 0);
  RunningApplication gone;
  gone.processIdentifier = finished;
  EXPECT_FALSE(workspace.activate(gone));
  // Left at its defaults, so it names no process to activate.
  RunningApplication none;
  EXPECT_FALSE(workspace.activate(none));
  // The observer writes to the local `requests` by reference, so it must not be called once this
  // test has returned.
  center.removeObserver(token);
  // Exactly one entry: the two refused calls must not have posted a request.
  EXPECT_EQ(requests, std::vector<pid_t>{::getpid()});
}

// A sibling application running on a private session bus of its own (dbus-run-session), told over
// its standard input to quit and telling over its standard output what it got.
class SiblingOnPrivateBus {
 public:
  SiblingOnPrivateBus(const std::string& program, const std::string& applicationId) {
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) return;
    // The child puts the pipes on its standard input and output and closes the parent's ends. If
    // it kept the writing end of its own input, it would never see that input close. When
    // dbus-run-session cannot be run, _exit leaves without running the exit handlers inherited
    // from the test.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(input[0], 0);
      ::dup2(output[1], 1);
      ::close(input[1]);
      ::close(output[0]);
      ::execlp("dbus-run-session", "dbus-run-session", "--", program.c_str(), applicationId.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
  }
  ~SiblingOnPrivateBus() {
    if (toChild_ >= 0) ::close(toChild_);  // the sibling quits, and the bus with it
    if (pid_ > 0) {
      // Closing the pipe hangs up the sibling's standard input, on which it quits its main loop,
      // and dbus-run-session ends after it. Ten seconds are allowed for this before the kill.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      // With WNOHANG, 0 means still running. The pid (now reaped) or -1 for an error ends the
      // loop.
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    // Closed last, so that a sibling still printing on its way out does not write to a pipe
    // without a reader.
    if (fromChild_ >= 0) ::close(fromChild_);
  }
  // This is the pid of dbus-run-session, not of the sibling it starts, so the sibling has to be
  // looked up by its bundle path.
  pid_t pid() const { return pid_; }
  // The next line the sibling printed, within the time; empty when none came.
  std::string readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // The buffer is searched before the pipe is read, because one read can bring several lines.
      // After "ready x\nactivated\n" the first call returns "ready x" and the next one "activated"
      // without reading.
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      // The time left is worked out anew in each round, so output arriving in pieces cannot
      // stretch the timeout.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd descriptor{fromChild_, POLLIN, 0};
      if (::poll(&descriptor, 1, static_cast<int>(left.count())) != 1) return "";
      char chunk[256];
      const ssize_t got = ::read(fromChild_, chunk, sizeof chunk);
      // 0 means that all writers have closed the pipe, a negative value a failed read. Either way
      // no full line will come, and a partial one stays in the buffer.
      if (got <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  // -1 marks what was never started or opened. The destructor tests each member before using it.
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

using strevio::test::ScopedVariable;

TEST(ProcApplicationWorkspaceTests, ARunningSiblingIsActivatedThroughItsBusNameAndOneThatCannotBeAskedIsNot) {
  if (!strevio::test::haveProgram("dbus-run-session")) GTEST_SKIP() << "dbus-run-session (dbus) is not installed";
  const std::string sleep = sleepProgram();
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  strevio::test::TemporaryDirectory folder;
  // The bundle's executable is a copy of the helper program, and CFBundleIdentifier equals the
  // identifier passed to it, which is also the bus name it takes.
  const std::string bundle = makeBundle(folder.path(), "Norvik",
                                        {{"CFBundleIdentifier", "com.veyra.norvik"}, {"CFBundleExecutable", "norvik"}},
                                        "norvik", FAKE_DESKTOP_APPLICATION);
  SiblingOnPrivateBus sibling(bundle + "/Contents/MacOS/norvik", "com.veyra.norvik");
  ASSERT_GT(sibling.pid(), 0);
  // Waiting for this line ensures that the sibling owns its name before it is asked for anything.
  const std::string ready = sibling.readLine(std::chrono::seconds(20));
  ASSERT_EQ(ready.substr(0, 6), "ready ") << ready;
  // "ready " is six characters long, so the rest of the line is the address. The private bus is
  // otherwise known only to processes under dbus-run-session; this points the test process at it.
  ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", ready.substr(6));

  // Found as a user's workspace lists it, and asked through the desktop.
  ProcApplicationWorkspace workspace;
  std::optional<RunningApplication> found;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!found && std::chrono::steady_clock::now() < deadline) {
    for (const auto& application : workspace.runningApplications())
      if (application.bundlePath == bundle) found = application;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bundleIdentifier, "com.veyra.norvik");
  EXPECT_TRUE(workspace.activate(*found));
  // The sibling's first activation, at its start, printed the "ready" line, so this word can only
  // come from a later request.
  EXPECT_EQ(sibling.readLine(std::chrono::seconds(10)), "activated");

  // A live process that owns no name on the bus, or has no identifier to ask it by, is not activated.
  const std::string quiet =
      makeBundle(folder.path(), "Pardane",
                 {{"CFBundleIdentifier", "com.veyra.pardane"}, {"CFBundleExecutable", "pardaned"}}, "pardaned", sleep);
  SleepingChild child(quiet + "/Contents/MacOS/pardaned");
  ASSERT_GT(child.pid(), 0);
  // The process is alive and has an identifier, but sleep never takes a bus name, so being alive
  // is not enough.
  RunningApplication unowned{child.pid(), "com.veyra.pardane", "Pardane", quiet};
  EXPECT_FALSE(workspace.activate(unowned));
  RunningApplication nameless{child.pid(), std::nullopt, "Pardane", std::nullopt};
  EXPECT_FALSE(workspace.activate(nameless));
  // Without a session bus nobody can be asked; none is started for the question.
  ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // Bus clients can fall back to a socket named "bus" in XDG_RUNTIME_DIR. The temporary folder has
  // none, so this way is closed too.
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", folder.path());
  EXPECT_FALSE(workspace.activate(*found));
  // Silence for 300 ms shows that the refused requests did not reach the sibling either.
  EXPECT_EQ(sibling.readLine(std::chrono::milliseconds(300)), "");
}

TEST(FakeApplicationWorkspaceTests, RecordsActivationsAndOpens) {
  FakeApplicationWorkspace workspace;
  RunningApplication application;
  application.processIdentifier = 7;
  application.localizedName = "Norvik";
  workspace.setRunningApplications({application});
  // With a failing result set, openApplication must return false and still record the request,
  // path and flag included.
  workspace.setOpenResult(false);
  EXPECT_EQ(workspace.runningApplications(), std::vector<RunningApplication>{application});
  EXPECT_TRUE(workspace.activate(application));
  EXPECT_FALSE(workspace.openApplication("/Applications/Norvik.app", true));
  EXPECT_EQ(workspace.activations(), std::vector<RunningApplication>{application});
  const std::vector<FakeApplicationWorkspace::OpenRequest> expected = {{"/Applications/Norvik.app", true}};
  EXPECT_EQ(workspace.openRequests(), expected);
}

}  // namespace
}  // namespace platform
