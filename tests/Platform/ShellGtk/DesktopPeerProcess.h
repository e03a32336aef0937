#pragma once
// The desktop tests' second program (tests/Platform/ShellGtk/Helpers/DesktopPeer.cpp) on the same display, with
// the environment given on top of this one's.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ShellGtk/GtkMainLoop.h"

extern char** environ;

namespace platform::shell::gtk {

// The second program, running while the test serves its own side of the clipboard.
class DesktopPeerProcess {
 public:
  explicit DesktopPeerProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    std::vector<char*> argv;
    static std::string program = DESKTOP_PEER;
    argv.push_back(program.data());
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    environment_ = environment;
    std::vector<char*> envp;
    for (std::string& entry : environment_) envp.push_back(entry.data());
    for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
  }
  ~DesktopPeerProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  // Serves the loop until the peer printed a whole line; none at the deadline.
  std::optional<std::string> readLine(std::chrono::seconds timeout = std::chrono::seconds(15)) {
    std::string line;
    const bool read = GtkMainLoop::runUntil(
        [&] {
          char c;
          while (::read(output_, &c, 1) == 1) {
            if (c == '\n') return true;
            line.push_back(c);
          }
          return false;
        },
        timeout);
    if (!read) return std::nullopt;
    return line;
  }
  // Serves the loop until the peer ends; its exit status, -1 at the deadline.
  int wait() {
    int status = 0;
    const bool ended = GtkMainLoop::runUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(15));
    if (!ended) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int output_ = -1;
  std::vector<std::string> environment_;
};

}  // namespace platform::shell::gtk
