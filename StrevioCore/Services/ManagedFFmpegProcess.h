#pragma once
// One long-running ffmpeg pass of the live bridge: the child, the tail of its error output and how many
// corrupt-packet reports it made. Standard input is the null device; standard output is drained and
// discarded.
//
// A watcher thread of its own reads the error output and reaps the child, whether or not the wrapper is
// still there: no pass outlives its owner as a zombie. Releasing the wrapper terminates a pass that still
// runs (as terminate() does) without waiting for it; the exit of a released pass is not recorded.
// A signal reaches the child only until it has been reaped, never a recycled process id. The child is
// killed by the kernel when the thread that started it ends, so a crashed owner leaves no pass behind:
// start passes from the main thread.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Url/Url.h"

namespace platform {
class ChildProcess;
}

namespace strevio {

class ManagedFFmpegProcess {
 public:
  // What the pass has reported so far. The wrapper keeps it under its lock; callers get copies.
  struct RunState {
    // Complete lines kept while the pass runs; the exit may add the unfinished last line as one more.
    static constexpr std::size_t maximumLines = 80;
    // A line longer than this keeps its first bytes only, so that output without line ends stays bounded.
    static constexpr std::size_t maximumLineBytes = 16384;

    // Complete error-output lines, trimmed, oldest first.
    std::vector<std::string> stderrLines;
    // The unfinished last line of the output read so far.
    std::string partialLine;
    // Lines that reported corrupt or invalid input.
    int64_t corruptPacketCount = 0;
    // The pass was told to stop or has exited.
    bool terminated = false;
    // ffmpeg's exit status (the signal number for a pass ended by a signal), once it has exited.
    std::optional<int32_t> exitCode;
    // The exit came from a signal (exitCode is then its number).
    bool endedBySignal = false;
    // terminate() was called before the exit: the owner stopped the pass, it did not fail.
    bool stoppedByOwner = false;

    // Takes decoded error output: a carriage return ends a line like a line feed; every complete line
    // that is not blank is kept and checked for corrupt-input reports.
    void appendErrorText(std::string_view text);
    // The exit: the unfinished line becomes a last line (not counted, not trimmed to the limit).
    void recordExit(int32_t status, bool bySignal = false);
    // The pass ended by itself with a non-zero status or by a signal that its owner did not send.
    bool endedInFailure() const { return exitCode && !stoppedByOwner && (endedBySignal || *exitCode != 0); }
  };

  // How long terminate() lets the pass end by itself before it is killed.
  static constexpr double defaultKillGraceSeconds = 5.0;

  // Prepares the child with exactly this executable (a file URL) and these arguments; nothing runs yet.
  ManagedFFmpegProcess(platform::Url executable, std::vector<std::string> arguments,
                       double killGraceSeconds = defaultKillGraceSeconds);
  ~ManagedFFmpegProcess();
  ManagedFFmpegProcess(const ManagedFFmpegProcess&) = delete;
  ManagedFFmpegProcess& operator=(const ManagedFFmpegProcess&) = delete;

  // Launches the child and its watcher. Throws platform::ProcessLaunchError unchanged when the child
  // cannot start (a URL that is no file URL fails like a missing file), std::logic_error on a second
  // call. After terminate() it launches nothing.
  void start();
  // Stops recording error output, sends SIGTERM while the child runs and marks the pass terminated;
  // a child still running after the kill grace gets SIGKILL. Safe to repeat and after the exit.
  void terminate();

  // Started and not yet exited (an exited child counts as ended before its status is recorded).
  bool isRunning() const;
  // Blocks until the exit has been recorded or the seconds have passed; true when it has.
  bool waitForExit(double seconds) const;
  // -1 before start().
  pid_t processIdentifier() const;

  // A copy of the whole state, taken under the lock.
  RunState runState() const;
  std::vector<std::string> stderrLines() const;
  int64_t corruptPacketCount() const;
  bool isTerminated() const;
  std::optional<int32_t> exitCode() const;

  const platform::Url& executable() const { return executable_; }
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  struct Shared;

  platform::Url executable_;
  std::vector<std::string> arguments_;
  double killGraceSeconds_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<platform::ChildProcess> process_;
};

}  // namespace strevio
