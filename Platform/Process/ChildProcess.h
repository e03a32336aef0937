#pragma once
// One child process started with posix_spawn: no shell, standard input from /dev/null, standard
// output and standard error through pipes that the parent drains while the child runs. The child
// holds no other descriptor of the parent, whether close-on-exec or not.
//
// Any thread may call isRunning() and terminate() while another waits in waitUntilExit(); the child
// is reaped under the same lock that terminate() takes, so a signal never reaches a recycled pid.
#include <sys/types.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ChildProcess {
 public:
  enum class Stream { standardOutput, standardError };
  using OutputHandler = std::function<void(Stream, std::string_view)>;

  // argv[0] is the executable path; the arguments follow as given.
  ChildProcess(std::string executablePath, std::vector<std::string> arguments);
  // A child that was launched and not yet waited for is killed (SIGKILL) and reaped, so none
  // outlives its owner as a zombie or an orphan.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Without one the child starts in the parent's working folder.
  void setWorkingDirectory(std::string path);
  // The child's whole environment; without one it inherits the parent's.
  void setEnvironment(std::map<std::string, std::string> environment);

  // Starts the child as the leader of a new process group; terminate(), kill() and the destructor then
  // signal the whole group, so helpers the child started are stopped with it.
  void setOwnProcessGroup() { ownProcessGroup_ = true; }

  // The child gets this signal from the kernel when the thread that launched it ends, above all when
  // this process dies without its destructors running (a crash, SIGKILL): a long-running helper must not
  // outlive its owner. Launch such a child from a thread that lives as long as the process (the main
  // thread). 0, the default, sends nothing.
  void setParentDeathSignal(int signal) { parentDeathSignal_ = signal; }

  // Starts the child. Throws ProcessLaunchError; a second call throws std::logic_error.
  void launch();
  // Launched and not yet exited.
  bool isRunning() const;
  // Sends SIGTERM (to the group, with setOwnProcessGroup) while the child runs; does nothing before launch or once it has exited.
  void terminate();
  // Sends SIGKILL, for a child that does not end on terminate(); does nothing before launch or once
  // it has exited.
  void kill();
  // Blocks until the child exits, handing every chunk of its output to onOutput (when given) on the
  // calling thread as it arrives; then hands over what its pipes already hold and closes them.
  // Writers that outlive the child (a grandchild holding the pipes) are not waited for.
  // Returns terminationStatus(). An exception of onOutput propagates; the destructor then kills the
  // child.
  int waitUntilExit(const OutputHandler& onOutput = {});
  // The exit code, or the signal number for a child ended by a signal; -1 before the child has been
  // waited for or when its status could not be read.
  int terminationStatus() const;
  // Whether the child was ended by a signal (terminationStatus() is then the signal number); false
  // before it has been waited for.
  bool terminatedBySignal() const;
  pid_t processIdentifier() const;

  // The whole environment of this process now, as a dictionary.
  static std::map<std::string, std::string> currentEnvironment();

 private:
  enum class State { notLaunched, running, exited };

  // Reaps the child when it has exited; true once it has. Takes the lock.
  bool reapIfExited();
  void closePipes();
  // Under the lock, while the child has not been reaped (so its pid, and its group's, are not reused).
  void signalLocked(int signal) const;
  // posix_spawn cannot ask for a parent-death signal: the same start through fork and exec. Returns
  // the pid, or 0 with errno-style code in *error.
  pid_t forkWithParentDeathSignal(char* const argv[], char* const envp[], int stdoutFd, int stderrFd, int* error);

  std::string executablePath_;
  std::vector<std::string> arguments_;
  std::optional<std::string> workingDirectory_;
  std::optional<std::map<std::string, std::string>> environment_;
  bool ownProcessGroup_ = false;
  int parentDeathSignal_ = 0;

  mutable std::mutex lock_;
  State state_ = State::notLaunched;
  pid_t pid_ = -1;
  int status_ = -1;
  bool signaled_ = false;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
};

}  // namespace platform
