/*
 * Runs real programs, mostly /bin/sh and /bin/sleep, through ChildProcess and checks what their
 * owner sees of them: output, exit status, launch errors, signals and open descriptors. A test
 * sets the folder, environment or parent-death signal first, then calls launch(), then
 * waitUntilExit(), which passes output to a handler chunk by chunk and returns the status. Two
 * tests end the owner instead of waiting, once by destroying the object and once by letting the
 * owning process die, and look for the child afterwards.
 */
#include "Platform/Process/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

struct Captured {
  std::string out;
  std::string err;
};

// The handler keeps a reference, so the Captured must outlive the wait. It appends because the
// output of one stream may come in several chunks.
ChildProcess::OutputHandler collector(Captured& captured) {
  return [&captured](ChildProcess::Stream stream, std::string_view chunk) {
    (stream == ChildProcess::Stream::standardOutput ? captured.out : captured.err).append(chunk);
  };
}

ChildProcess shell(const std::string& script) { return ChildProcess("/bin/sh", {"-c", script}); }

// Descriptors this process holds the way a library does: inherited across exec.
struct InheritableDescriptors {
  InheritableDescriptors() {
    // Neither SOCK_CLOEXEC here nor O_CLOEXEC on the pipe below: that is what keeps these
    // descriptors open across exec.
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the kernel picks a free one and test runs side by side do not
    // collide.
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ::listen(listener, 1);
    }
    // Marks both ends as absent when the pipe fails, so the destructor closes nothing and
    // areInheritable() reports false.
    if (::pipe(pipe) != 0) pipe[0] = pipe[1] = -1;
  }
  ~InheritableDescriptors() {
    for (int fd : {listener, pipe[0], pipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Also false when a descriptor could not be opened, so a failed setup cannot pass for a child
  // that inherited nothing.
  bool areInheritable() const {
    for (int fd : {listener, pipe[0], pipe[1]}) {
      if (fd < 0 || (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) return false;
    }
    return true;
  }
  int listener = -1;
  int pipe[2] = {-1, -1};
};

TEST(ChildProcessTests, DrainsBothStreamsWhileTheChildRuns) {
  // Each stream gets more than a pipe holds, standard error first: a reader of one stream at a time
  // would never see the child finish.
  ChildProcess child = shell("head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 300000 /dev/zero | tr '\\0' o");
  child.launch();
  Captured captured;
  EXPECT_EQ(child.waitUntilExit(collector(captured)), 0);
  EXPECT_EQ(captured.out, std::string(300000, 'o'));
  EXPECT_EQ(captured.err, std::string(300000, 'e'));
  // The status stays readable after the wait has reaped the child.
  EXPECT_FALSE(child.isRunning());
  EXPECT_EQ(child.terminationStatus(), 0);
}

TEST(ChildProcessTests, ReportsTheExitCodeOrTheSignalNumber) {
  const struct {
    const char* script;
    // A signal is reported by its bare number, not as 128 plus the number the way a shell does:
    // SIGKILL gives 9, so the number alone does not tell it from an exit with 9. In the scripts $$
    // is the shell itself.
    int status;
  } rows[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -KILL $$", SIGKILL}, {"kill -TERM $$", SIGTERM}};
  for (const auto& row : rows) {
    ChildProcess child = shell(row.script);
    child.launch();
    EXPECT_EQ(child.waitUntilExit(), row.status) << row.script;
  }
}

TEST(ChildProcessTests, StandardInputIsAtEndOfFileAndArgumentsAreNotInterpreted) {
  // After the script, "sh" becomes $0 and the last argument $1, which must arrive unexpanded. With
  // nothing to read, read returns 1 at once; on an inherited terminal it would hang.
  ChildProcess child("/bin/sh", {"-c", "read line; echo \"read=$? $1\"", "sh", "$HOME;*"});
  child.launch();
  Captured captured;
  child.waitUntilExit(collector(captured));
  EXPECT_EQ(captured.out, "read=1 $HOME;*\n");
}

TEST(ChildProcessTests, UsesTheGivenWorkingFolderAndWholeEnvironment) {
  strevio::test::TemporaryDirectory folder;
  // ${HOME-unset} prints "unset" only when HOME does not exist, which shows that the given
  // environment replaces the inherited one and is not merged into it.
  ChildProcess child = shell("pwd -P; echo \"$ONLY ${HOME-unset}\"");
  child.setWorkingDirectory(folder.path());
  child.setEnvironment({{"ONLY", "this"}});
  child.launch();
  Captured captured;
  child.waitUntilExit(collector(captured));
  // pwd -P prints the path with symbolic links resolved, so the expected path needs the same
  // treatment. Given a null buffer, realpath allocates the result, which has to be freed.
  char* resolved = ::realpath(folder.path().c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::string expectedFolder = resolved;
  std::free(resolved);
  EXPECT_EQ(captured.out, expectedFolder + "\nthis unset\n");
}

TEST(ChildProcessTests, TerminateStopsARunningChildAndIsHarmlessOtherwise) {
  ChildProcess notLaunched = shell("true");
  // There is no child to signal yet, so the call must do nothing.
  notLaunched.terminate();
  EXPECT_FALSE(notLaunched.isRunning());

  ChildProcess child("/bin/sleep", {"30"});
  child.launch();
  EXPECT_TRUE(child.isRunning());
  child.terminate();
  EXPECT_EQ(child.waitUntilExit(), SIGTERM);
  EXPECT_FALSE(child.isRunning());
  child.terminate();  // reaped: nothing is sent
}

TEST(ChildProcessTests, KillEndsAChildThatIgnoresTerminate) {
  ChildProcess notLaunched = shell("true");
  notLaunched.kill();
  EXPECT_FALSE(notLaunched.isRunning());

  // The shell ignores SIGTERM and says so before it waits, so the signal cannot arrive earlier.
  ChildProcess child = shell("trap '' TERM; echo ready; while :; do sleep 1; done");
  child.launch();
  std::string out;
  std::thread signaller;
  const int status = child.waitUntilExit([&](ChildProcess::Stream stream, std::string_view chunk) {
    if (stream != ChildProcess::Stream::standardOutput) return;
    out.append(chunk);
    // The text is gathered in out because "ready" could be split between chunks, and joinable()
    // keeps a later chunk from starting a second thread.
    if (out.find("ready") != std::string::npos && !signaller.joinable()) {
      // The pause runs on a thread of its own, so the handler returns at once and waitUntilExit()
      // can go on with its work.
      signaller = std::thread([&child] {
        child.terminate();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Still running 200 ms after SIGTERM shows that the signal was ignored, so the end that
        // follows is the work of kill().
        EXPECT_TRUE(child.isRunning());
        child.kill();
      });
    }
  });
  // A thread still joinable when destroyed would end the whole test program. There is none to join
  // if "ready" never came.
  if (signaller.joinable()) signaller.join();
  EXPECT_EQ(status, SIGKILL);
  child.kill();  // reaped: nothing is sent
}

TEST(ChildProcessTests, DoesNotWaitForAGrandchildHoldingThePipes) {
  // The background sleep inherits both pipes and keeps them open for 30 seconds, so a wait for end
  // of file would last that long. The wait must end with the shell, yet still deliver what it
  // wrote.
  ChildProcess child = shell("sleep 30 & echo $!; echo gone >&2");
  child.launch();
  Captured captured;
  EXPECT_EQ(child.waitUntilExit(collector(captured)), 0);
  EXPECT_EQ(captured.err, "gone\n");
  // The shell printed the pid from $! with a newline after it, at which stol stops.
  const pid_t grandchild = static_cast<pid_t>(std::stol(captured.out));
  // Guards the kill below: pid 0 would signal the test's own process group.
  ASSERT_GT(grandchild, 0);
  ::kill(grandchild, SIGKILL);
}

TEST(ChildProcessTests, LaunchFailuresNameTheFileAndTheCause) {
  strevio::test::TemporaryDirectory folder;
  // The script is sound, but mode 0644 gives nobody the right to execute it, hence EACCES below.
  const std::string plain = folder.write("plain.sh", "#!/bin/sh\necho hi\n");
  ::chmod(plain.c_str(), 0644);
  const std::string missingFolder = folder.file("missing");
  const struct {
    std::string executable;
    std::optional<std::string> workingDirectory;
    int errorNumber;
    // When empty, only the error number is checked.
    std::string message;
  } rows[] = {
      {folder.file("absent"), std::nullopt, ENOENT,
       "The file 'absent' couldn't be launched: No such file or directory"},
      {plain, std::nullopt, EACCES, "The file 'plain.sh' couldn't be launched: Permission denied"},
      {folder.path(), std::nullopt, EACCES, ""},
      {"/bin/sh", missingFolder, ENOENT,
       "The folder 'missing' couldn't be used as the working folder: No such file or directory"},
      {"/bin/sh", plain, ENOTDIR, "The folder 'plain.sh' couldn't be used as the working folder: Not a directory"},
  };
  for (const auto& row : rows) {
    ChildProcess child(row.executable, {"-c", "true"});
    if (row.workingDirectory) child.setWorkingDirectory(*row.workingDirectory);
    try {
      // A program that cannot be run and a folder that cannot be entered must both show up here as
      // an exception, not later as an exit status.
      child.launch();
      ADD_FAILURE() << row.executable << " launched";
      child.waitUntilExit();
    } catch (const ProcessLaunchError& error) {
      EXPECT_EQ(error.errorNumber(), row.errorNumber) << row.executable;
      if (!row.message.empty()) {
        EXPECT_EQ(std::string(error.what()), row.message);
      }
    }
    EXPECT_FALSE(child.isRunning());
  }
}

TEST(ChildProcessTests, DestroyingAnUnwaitedChildKillsIt) {
  pid_t pid = -1;
  {
    ChildProcess child("/bin/sleep", {"30"});
    child.launch();
    // Copied out because the object is gone by the time the pid is checked.
    pid = child.processIdentifier();
  }
  // Killed and reaped: no process has the pid any more.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ChildProcessTests, TheChildHoldsOnlyItsStandardStreams) {
  const InheritableDescriptors held;
  // Were these not inheritable, exec would close them by itself and the test would prove nothing
  // about launch().
  ASSERT_TRUE(held.areInheritable());
  ChildProcess child("/bin/sleep", {"30"});
  child.launch();
  EXPECT_EQ(strevio::test::descriptorsOnceAsleepIn(child.processIdentifier(), "sleep"), (std::vector<int>{0, 1, 2}));
  child.terminate();
  EXPECT_EQ(child.waitUntilExit(), SIGTERM);
}

TEST(ChildProcessTests, CurrentEnvironmentHoldsThisProcesssVariables) {
  ::setenv("CHILD_PROCESS_TEST_MARK", "a=b", 1);
  const auto environment = ChildProcess::currentEnvironment();
  ::unsetenv("CHILD_PROCESS_TEST_MARK");
  // The variable has been unset by now, so the map is a copy taken at the call. The entry reads
  // NAME=a=b and has to be split at its first equals sign for the value to be "a=b".
  ASSERT_EQ(environment.count("CHILD_PROCESS_TEST_MARK"), 1u);
  EXPECT_EQ(environment.at("CHILD_PROCESS_TEST_MARK"), "a=b");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Gone, or a zombie nobody reaps (PID 1 of a container may not).
bool hasEnded(pid_t pid) {
  std::string stat;
  try {
    stat = FileIO::readFile("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    // No readable stat file is taken to mean that the process is gone.
    return true;
  }
  // The line reads "pid (name) state ...", and the name may itself hold spaces or brackets. In "12
  // (a) b) Z 1" only the last bracket leads to the state, two characters further on.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(ChildProcessTests, AChildWithAParentDeathSignalEndsWhenItsOwnerDiesWithoutCleaningUp) {
  // The second round is the control: without the signal the same child must outlive its owner, so
  // its end in the first round is due to the signal.
  for (const bool withSignal : {true, false}) {
    SCOPED_TRACE(withSignal ? "with the signal" : "without it");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
      // The owner starts the child and dies at once, with no destructor run.
      ::close(pipeFds[0]);
      ChildProcess child("/bin/sleep", {"30"});
      if (withSignal) child.setParentDeathSignal(SIGKILL);
      // Stays -1 if the launch throws, and is written all the same, so the test fails on the pid
      // check below instead of on a missing message.
      pid_t pid = -1;
      try {
        child.launch();
        pid = child.processIdentifier();
      } catch (...) {
      }
      ssize_t ignored = ::write(pipeFds[1], &pid, sizeof pid);
      (void)ignored;
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    pid_t pid = -1;
    // The parent's own write end is closed by now, so an owner that dies before writing gives a
    // short read and not an endless one.
    ASSERT_EQ(::read(pipeFds[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    ::close(pipeFds[0]);
    int status = 0;
    // Once this returns the owner is dead, so the time allowed below starts after its death.
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_GT(pid, 0);
    // With the signal, 10 seconds is a limit and the loop leaves as soon as the child has ended.
    // Without it, the full second passes to show that the child lives on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(withSignal ? 10 : 1);
    while (!hasEnded(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(hasEnded(pid), withSignal);
    // Does away with the sleep that the control round leaves running.
    if (!hasEnded(pid)) ::kill(pid, SIGKILL);
  }
}

TEST(ChildProcessTests, AChildWithAParentDeathSignalStartsLikeAnyOther) {
  // One script covers standard input, the folder, both output streams and the exit code; at end of
  // file read leaves line empty, hence "in=[]".
  ChildProcess child("/bin/sh", {"-c", "read line; echo \"in=[$line] dir=$(pwd)\"; echo err >&2; exit 3"});
  child.setParentDeathSignal(SIGTERM);
  child.setWorkingDirectory("/");
  child.launch();
  std::string out;
  std::string err;
  const int status = child.waitUntilExit([&](ChildProcess::Stream stream, std::string_view chunk) {
    (stream == ChildProcess::Stream::standardOutput ? out : err).append(chunk);
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out, "in=[] dir=/\n");
  EXPECT_EQ(err, "err\n");
  // A failed exec must still reach the caller as an exception when a parent-death signal is set.
  ChildProcess missing("/no/such/program", {});
  missing.setParentDeathSignal(SIGKILL);
  EXPECT_THROW(missing.launch(), ProcessLaunchError);
}

}  // namespace
}  // namespace platform
