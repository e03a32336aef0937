#pragma once
// The clipboard tests' second program (tests/Platform/ShellGtk/Helpers/ClipboardPeer.cpp) on the same display.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/ShellGtk/GtkMainLoop.h"

extern char** environ;

namespace platform::shell::gtk {

// The second program, running while the test serves its own side of the clipboard.
class ClipboardPeerProcess {
 public:
  explicit ClipboardPeerProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    static std::string program = CLIPBOARD_PEER;
    argv.push_back(program.data());
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~ClipboardPeerProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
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
};

}  // namespace platform::shell::gtk
