/*
 * Tests Workspace's check for a graphical session and its opening of a target through xdg-open.
 * The real opener is never needed: a script of that name is placed in a temporary folder at the
 * front of PATH, and it leaves a file behind that the test reads. The display variables are set
 * for the length of a scope and then restored. Since the opener is started without waiting, tests
 * that expect it to run poll for its file.
 */
#include "Platform/Workspace/Workspace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

// Sets or removes an environment variable and restores the earlier state on destruction. No value
// removes the variable, while an empty string sets it to empty; the tests rely on this difference.
// Objects for the same name must be destroyed in reverse order, as scopes do.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string, because the pointer from getenv may become invalid once the variable
    // is changed.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> saved_;
};

// A stand-in opener on PATH that writes its argument to a file.
class FakeOpener {
 public:
  // The folder comes first, so its xdg-open is found before an installed one. The system folders
  // stay on the path because the script needs mv.
  FakeOpener() : path_("PATH", folder_.path() + ":/usr/bin:/bin") {
    // printf '%s' adds no newline, so the file holds exactly the first argument. The move makes it
    // appear complete in one step.
    const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + folder_.file("opened.tmp") + "'\nmv '" +
                               folder_.file("opened.tmp") + "' '" + folder_.file("opened") + "'\n";
    ::chmod(folder_.write("xdg-open", script).c_str(), 0755);
  }
  // What the opener received; waits for it to run (it is started without waiting).
  std::optional<std::string> received() const {
    // 1000 rounds of 10 ms give the opener about ten seconds.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string text = strevio::test::readFileOrEmpty(folder_.file("opened"));
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  // Looks once without waiting, unlike received().
  bool ran() const { return ::access(folder_.file("opened").c_str(), F_OK) == 0; }

 private:
  // Must be declared before path_, whose initial value contains this folder's path. On destruction
  // PATH is then restored before the folder goes.
  strevio::test::TemporaryDirectory folder_;
  ScopedVariable path_;
};

TEST(WorkspaceTests, AGraphicalSessionNeedsADisplay) {
  // A variable that is set but empty counts as no display, and either of the two is enough alone.
  const struct {
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    bool expected;
  } rows[] = {
      {std::nullopt, std::nullopt, false}, {"", "", false},         {":0", std::nullopt, true},
      {std::nullopt, "wayland-0", true},   {"", "wayland-0", true},
  };
  for (const auto& row : rows) {
    const ScopedVariable display("DISPLAY", row.display);
    const ScopedVariable wayland("WAYLAND_DISPLAY", row.wayland);
    EXPECT_EQ(Workspace::hasGraphicalSession(), row.expected);
  }
}

TEST(WorkspaceTests, OpensWithTheDesktopsOpenerWhenADisplayIsPresent) {
  const FakeOpener opener;
  const ScopedVariable display("DISPLAY", ":0");
  const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  EXPECT_TRUE(Workspace::open("/srv/logs folder"));
  // The space in the target shows that it arrives as one argument and is not split.
  EXPECT_EQ(opener.received(), "/srv/logs folder");
}

TEST(WorkspaceTests, TheOpenerHoldsOnlyItsStandardStreams) {
  // The parent holds a listening socket and a pipe that are not close-on-exec, as libraries' are.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Zeroing leaves the port at 0, so the kernel picks a free one and parallel runs do not collide.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  int pipe[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe), 0);
  // Checks the premise: with close-on-exec set, these would vanish at exec anyway and the test
  // would prove nothing.
  for (int fd : {listener, pipe[0], pipe[1]}) ASSERT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

  // The opener names its pid, then becomes a long sleep whose descriptors are read from /proc.
  strevio::test::TemporaryDirectory folder;
  // exec keeps the process identifier, so the number the shell writes is also that of the later
  // sleep.
  const std::string pidFile = folder.file("pid");
  const std::string script =
      "#!/bin/sh\necho $$ > '" + pidFile + ".tmp'\nmv '" + pidFile + ".tmp' '" + pidFile + "'\nexec sleep 30\n";
  ::chmod(folder.write("xdg-open", script).c_str(), 0755);
  const ScopedVariable path("PATH", folder.path() + ":/usr/bin:/bin");
  const ScopedVariable display("DISPLAY", ":0");
  ASSERT_TRUE(Workspace::open("/srv/logs"));

  pid_t pid = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid <= 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string text = strevio::test::readFileOrEmpty(pidFile);
    if (!text.empty()) pid = std::stoi(text);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(pid, 0);
  // Read once the process has become the sleep, since the shell before it may hold its script open
  // as a further descriptor.
  const std::vector<int> numbers = strevio::test::descriptorsOnceAsleepIn(pid, "sleep");
  ::kill(pid, SIGTERM);  // reaped by the opener's own waiter
  for (int fd : {listener, pipe[0], pipe[1]}) ::close(fd);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
}

TEST(WorkspaceTests, StartsNothingWithoutADisplayOrForAnOptionLikeTarget) {
  const FakeOpener opener;
  {
    const ScopedVariable display("DISPLAY", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(Workspace::open("/srv/logs"));
  }
  // With a display present again, the refusals below can only be due to the target: one that
  // xdg-open would read as an option, and an empty one.
  const ScopedVariable display("DISPLAY", ":0");
  EXPECT_FALSE(Workspace::open("--help"));
  EXPECT_FALSE(Workspace::open(""));
  EXPECT_FALSE(opener.ran());
}

TEST(WorkspaceTests, AMissingOpenerIsNoError) {
  const ScopedVariable path("PATH", "/nonexistent");
  // A display is set, so the call gets past the session check and fails for want of an xdg-open on
  // PATH; it must return false, not throw.
  const ScopedVariable display("DISPLAY", ":0");
  EXPECT_FALSE(Workspace::open("/srv/logs"));
}

}  // namespace
}  // namespace platform
