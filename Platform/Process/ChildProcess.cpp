#include "Platform/Process/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "Platform/Files/FileIO.h"
#include "Platform/Process/ProcessLaunchError.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
// Only on kernels without pidfd_open: how often the exit is checked while the pipes are quiet.
constexpr int kExitCheckMilliseconds = 20;

int statusFromWait(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return WTERMSIG(raw);
  return -1;
}

// Through syscall(2): the glibc wrapper's header lacks C linkage in some releases. -1 on kernels
// without it.
int openPidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

void closeDescriptor(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

enum class ReadOutcome { chunk, wouldBlock, finished };

// One read of at most a chunk; a read error other than EAGAIN ends the stream like end of file.
ReadOutcome readChunk(int fd, std::vector<char>& buffer, ChildProcess::Stream stream,
                      const ChildProcess::OutputHandler& onOutput) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0) {
      if (onOutput) onOutput(stream, std::string_view(buffer.data(), static_cast<std::size_t>(count)));
      return ReadOutcome::chunk;
    }
    if (count == 0) return ReadOutcome::finished;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadOutcome::wouldBlock;
    return ReadOutcome::finished;
  }
}

// Closes the descriptor when the scope ends, also when an output handler throws.
struct DescriptorGuard {
  int fd = -1;
  ~DescriptorGuard() { closeDescriptor(fd); }
};

class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

ChildProcess::ChildProcess(std::string executablePath, std::vector<std::string> arguments)
    : executablePath_(std::move(executablePath)), arguments_(std::move(arguments)) {}

ChildProcess::~ChildProcess() {
  closePipes();
  std::lock_guard guard(lock_);
  if (state_ == State::running) {
    signalLocked(SIGKILL);
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
}

void ChildProcess::setWorkingDirectory(std::string path) { workingDirectory_ = std::move(path); }

void ChildProcess::setEnvironment(std::map<std::string, std::string> environment) {
  environment_ = std::move(environment);
}

std::map<std::string, std::string> ChildProcess::currentEnvironment() {
  std::map<std::string, std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    out.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return out;
}

void ChildProcess::launch() {
  {
    std::lock_guard guard(lock_);
    if (state_ != State::notLaunched) throw std::logic_error("ChildProcess::launch called twice");
  }
  if (workingDirectory_) {
    const FileStatus folder = FileIO::status(*workingDirectory_);
    if (!folder.exists) {
      throw ProcessLaunchError::workingDirectory(*workingDirectory_,
                                                 folder.errorNumber != 0 ? folder.errorNumber : ENOENT);
    }
    if (!folder.isDirectory) throw ProcessLaunchError::workingDirectory(*workingDirectory_, ENOTDIR);
  }

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw ProcessLaunchError::executable(executablePath_, errno);
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    closeDescriptor(outPipe[0]);
    closeDescriptor(outPipe[1]);
    throw ProcessLaunchError::executable(executablePath_, error);
  }

  std::vector<char*> argv;
  argv.reserve(arguments_.size() + 2);
  argv.push_back(executablePath_.data());
  for (std::string& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environmentEntries;
  std::vector<char*> envp;
  if (environment_) {
    environmentEntries.reserve(environment_->size());
    for (const auto& [key, value] : *environment_) environmentEntries.push_back(key + "=" + value);
    for (std::string& entry : environmentEntries) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  int result = 0;
  if (parentDeathSignal_ != 0) {
    pid = forkWithParentDeathSignal(argv.data(), environment_ ? envp.data() : environ, outPipe[1], errPipe[1],
                                    &result);
  } else {
    SpawnSettings settings;
    // The pipes first, then standard input, so that no descriptor number is reused before it is copied.
    posix_spawn_file_actions_adddup2(&settings.actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&settings.actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Only our own descriptors are close-on-exec; those of libraries (sockets, pipes) must not leak.
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);
    if (workingDirectory_) posix_spawn_file_actions_addchdir_np(&settings.actions, workingDirectory_->c_str());
    // The child starts with no blocked signals and default actions, whatever this process ignores
    // (an ignored SIGPIPE would otherwise be inherited across exec).
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&settings.attributes, &noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    posix_spawnattr_setsigdefault(&settings.attributes, &allSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownProcessGroup_) {
      posix_spawnattr_setpgroup(&settings.attributes, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&settings.attributes, flags);
    result = ::posix_spawn(&pid, executablePath_.c_str(), &settings.actions, &settings.attributes, argv.data(),
                           environment_ ? envp.data() : environ);
  }
  closeDescriptor(outPipe[1]);
  closeDescriptor(errPipe[1]);
  if (result != 0) {
    closeDescriptor(outPipe[0]);
    closeDescriptor(errPipe[0]);
    throw ProcessLaunchError::executable(executablePath_, result);
  }
  for (int fd : {outPipe[0], errPipe[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  std::lock_guard guard(lock_);
  pid_ = pid;
  state_ = State::running;
  stdoutFd_ = outPipe[0];
  stderrFd_ = errPipe[0];
}

pid_t ChildProcess::forkWithParentDeathSignal(char* const argv[], char* const envp[], int stdoutFd, int stderrFd,
                                              int* error) {
  // The child reports a failed exec through this pipe; a successful exec closes it (close-on-exec).
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *error = errno;
    return 0;
  }
  const pid_t parent = ::getpid();
  const char* path = executablePath_.c_str();
  const char* folder = workingDirectory_ ? workingDirectory_->c_str() : nullptr;
  const int signalToSend = parentDeathSignal_;
  const bool ownGroup = ownProcessGroup_;
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = errno;
    closeDescriptor(report[0]);
    closeDescriptor(report[1]);
    return 0;
  }
  if (pid == 0) {
    // The child: only async-signal-safe calls from here to exec.
    const auto fail = [&report](int code) {
      ssize_t ignored = ::write(report[1], &code, sizeof code);
      (void)ignored;
      ::_exit(127);
    };
    // A parent that died before the request took effect would never send the signal.
    if (::prctl(PR_SET_PDEATHSIG, signalToSend) != 0) fail(errno);
    if (::getppid() != parent) ::_exit(127);
    if (ownGroup) ::setpgid(0, 0);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0) fail(errno);
    if (::dup2(stdoutFd, STDOUT_FILENO) < 0 || ::dup2(stderrFd, STDERR_FILENO) < 0 ||
        ::dup2(input, STDIN_FILENO) < 0) {
      fail(errno);
    }
    // Only the three standard streams and the report pipe stay open.
    const unsigned keep = static_cast<unsigned>(report[1]);
    if (keep > 3) ::syscall(SYS_close_range, 3u, keep - 1, 0u);
    ::syscall(SYS_close_range, keep + 1, ~0u, 0u);
    if (folder != nullptr && ::chdir(folder) != 0) fail(errno);
    // No blocked signals and default actions, whatever the parent ignores.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
      if (number != SIGKILL && number != SIGSTOP) ::sigaction(number, &defaults, nullptr);
    }
    ::execve(path, argv, envp);
    fail(errno);
  }
  closeDescriptor(report[1]);
  int code = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  closeDescriptor(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    *error = code != 0 ? code : ENOEXEC;
    return 0;
  }
  *error = 0;
  return pid;
}

bool ChildProcess::isRunning() const {
  std::lock_guard guard(lock_);
  if (state_ != State::running) return false;
  // Exited but not yet reaped counts as ended; WNOWAIT leaves the reaping to waitUntilExit.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

void ChildProcess::signalLocked(int signal) const {
  // The group exists while its unreaped leader does; the leader itself is signalled too in case the
  // group could not be set up.
  if (ownProcessGroup_) ::kill(-pid_, signal);
  ::kill(pid_, signal);
}

void ChildProcess::terminate() {
  std::lock_guard guard(lock_);
  if (state_ == State::running) signalLocked(SIGTERM);
}

void ChildProcess::kill() {
  std::lock_guard guard(lock_);
  if (state_ == State::running) signalLocked(SIGKILL);
}

int ChildProcess::terminationStatus() const {
  std::lock_guard guard(lock_);
  return state_ == State::exited ? status_ : -1;
}

bool ChildProcess::terminatedBySignal() const {
  std::lock_guard guard(lock_);
  return state_ == State::exited && signaled_;
}

pid_t ChildProcess::processIdentifier() const {
  std::lock_guard guard(lock_);
  return pid_;
}

bool ChildProcess::reapIfExited() {
  std::lock_guard guard(lock_);
  if (state_ == State::exited) return true;
  if (state_ != State::running) return false;
  int raw = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(pid_, &raw, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == 0) return false;
  state_ = State::exited;
  // A failed wait (the child reaped elsewhere) leaves the status unknown.
  status_ = reaped == pid_ ? statusFromWait(raw) : -1;
  signaled_ = reaped == pid_ && WIFSIGNALED(raw);
  return true;
}

void ChildProcess::closePipes() {
  closeDescriptor(stdoutFd_);
  closeDescriptor(stderrFd_);
}

int ChildProcess::waitUntilExit(const OutputHandler& onOutput) {
  pid_t pid = -1;
  {
    std::lock_guard guard(lock_);
    if (state_ == State::notLaunched) throw std::logic_error("ChildProcess::waitUntilExit before launch");
    pid = pid_;
  }
  // The exit is watched through a pidfd, so that the wait does not depend on the pipes reaching end of
  // file: a grandchild may keep them open long after the child has gone.
  DescriptorGuard exitWatch{openPidDescriptor(pid)};
  int& exitFd = exitWatch.fd;
  std::vector<char> buffer(kChunkSize);
  const std::pair<int*, Stream> streams[] = {{&stdoutFd_, Stream::standardOutput}, {&stderrFd_, Stream::standardError}};

  bool exited = reapIfExited();
  while (!exited) {
    pollfd watched[3];
    int streamSlot[2] = {-1, -1};
    int exitSlot = -1;
    nfds_t count = 0;
    for (int i = 0; i < 2; ++i) {
      if (*streams[i].first < 0) continue;
      streamSlot[i] = static_cast<int>(count);
      watched[count++] = pollfd{*streams[i].first, POLLIN, 0};
    }
    if (exitFd >= 0) {
      exitSlot = static_cast<int>(count);
      watched[count++] = pollfd{exitFd, POLLIN, 0};
    }
    const int ready = ::poll(watched, count, exitFd >= 0 ? -1 : kExitCheckMilliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      // poll itself failed: fall back to checking the exit at intervals.
      closeDescriptor(exitFd);
      ::usleep(kExitCheckMilliseconds * 1000);
      exited = reapIfExited();
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (streamSlot[i] < 0 || watched[streamSlot[i]].revents == 0) continue;
      if (readChunk(*streams[i].first, buffer, streams[i].second, onOutput) == ReadOutcome::finished) {
        closeDescriptor(*streams[i].first);
      }
    }
    if (exitFd < 0 || (exitSlot >= 0 && watched[exitSlot].revents != 0)) exited = reapIfExited();
  }
  closeDescriptor(exitFd);

  // Everything the child wrote before it exited is in the pipes now; later writers are not waited for.
  for (const auto& [fd, stream] : streams) {
    if (*fd < 0) continue;
    while (readChunk(*fd, buffer, stream, onOutput) == ReadOutcome::chunk) {
    }
    closeDescriptor(*fd);
  }
  return terminationStatus();
}

}  // namespace platform
