#pragma once
// A private X server for a test (Xvfb, on a display number it picks itself), optionally with a small window
// manager on it, stopped when the object goes. Without Xvfb the name stays empty: the test skips.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace strevio::test {

class VirtualDisplay {
 public:
  explicit VirtualDisplay(const char* screen = "320x240x24") {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = ::fork();
    if (server_ == 0) {
      ::dup2(fds[1], 3);
      quiet();
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && ::poll(&pfd, 1, 100) >= 0) {
      if (!(pfd.revents & (POLLIN | POLLHUP))) continue;
      char c;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number.push_back(c);
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    stop(windowManager_);
    stop(server_);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }

  // Starts the window manager (a program on PATH) on the display; false when it is missing or ends at once.
  bool startWindowManager(const char* program) {
    if (name_.empty()) return false;
    windowManager_ = ::fork();
    if (windowManager_ == 0) {
      quiet();
      ::setenv("DISPLAY", name_.c_str(), 1);
      ::execlp(program, program, nullptr);
      ::_exit(127);
    }
    // It has a moment to take the display; a missing program has ended by then.
    ::usleep(300 * 1000);
    int status = 0;
    if (windowManager_ < 0 || ::waitpid(windowManager_, &status, WNOHANG) != 0) {
      windowManager_ = -1;
      return false;
    }
    return true;
  }

 private:
  static void quiet() {
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
  }
  static void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string name_;
};

}  // namespace strevio::test
