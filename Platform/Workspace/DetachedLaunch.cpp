/*
 * Starts a program through posix_spawn and leaves a background thread to collect its exit status.
 * The argument vector, file actions and attributes are built first, and the latter two are
 * destroyed before the result is checked, so success and failure both release them.
 */
#include "Platform/Workspace/DetachedLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform::DetachedLaunch {

std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options) {
  if (program.empty() || arguments.empty()) return std::nullopt;
  // argv needs mutable pointers, so it points into this copy, which must stay unchanged until the
  // spawn returns.
  std::vector<std::string> storage = arguments;
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing of ours reaches the started program, close-on-exec or not.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (options.workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals would be inherited across exec. SIGKILL and SIGSTOP are left out
  // because their action cannot be changed.
  sigset_t noSignals;
  sigemptyset(&noSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  sigset_t allSignals;
  sigfillset(&allSignals);
  sigdelset(&allSignals, SIGKILL);
  sigdelset(&allSignals, SIGSTOP);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  // Its own session: the program does not share our terminal's signals.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = -1;
  const int result = options.searchPath
                         ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                         : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return std::nullopt;

  // Without a wait the finished child would remain a zombie; the loop repeats only when a signal
  // interrupts the wait.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace platform::DetachedLaunch
