#pragma once
// Helpers shared by the tests: a temporary folder removed at the end, an environment that points
// HOME and the XDG folders into it, and running the built `strevio` binary or any other program.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strevio::test {

class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;  // path() + "/" + name
  // Writes the bytes to path()/name (creating folders) and returns the full path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// Sets HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR to folders inside a temporary folder for the
// lifetime of the object, and restores the previous values afterwards.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  const TemporaryDirectory& root() const { return root_; }

 private:
  TemporaryDirectory root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

struct ProcessOutput {
  int exitCode = -1;  // the exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct RunOptions {
  std::map<std::string, std::string> environment;  // merged over the current environment
  std::optional<std::string> workingDirectory;
  std::string standardInput;
  std::optional<std::string> argv0;  // the program name the child sees
};

ProcessOutput runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});
// Runs the built strevio binary with HOME and the XDG folders pointing at a fresh temporary folder
// unless the options set them.
ProcessOutput runStrevio(const std::vector<std::string>& arguments, const RunOptions& options = {});

std::string strevioBinary();

// Checks with readelf that the binary's dynamic section lists the libraries it needs and none whose name holds
// `library`: a library linked only as needed stays out of programs that never call it. Skips the calling test
// when the binary or readelf is missing.
void expectDoesNotNeed(const std::string& binary, const std::string& library);
// The counter-check: the same reading sees a library the binary does need.
void expectNeeds(const std::string& binary, const std::string& library);
std::string sourceDirectory();
std::string buildDirectory();
// The cmake that configured the build folder.
std::string cmakeCommand();
std::string readFileOrEmpty(const std::string& path);
// The sorted numbers of a process's open descriptors, read once it runs the named program and has gone to
// sleep in it: the name changes at exec, while the loader and the program's start-up still open files of
// their own for a moment. Empty when that does not happen within ten seconds.
std::vector<int> descriptorsOnceAsleepIn(pid_t pid, const std::string& command);
// True when the program is on PATH (for tests that need ffmpeg).
bool haveProgram(const std::string& name);

// Tests of permission errors need a user whom permissions bind; root is not one. Under root the
// current test runs again in a child process of this test binary as the user "nobody" (through
// setpriv), with HOME, the XDG folders, TMPDIR and the tests' temporary folder inside a folder that
// user owns; the child's result becomes this test's result.
struct UnprivilegedRun {
  enum class Outcome {
    runHere,  // not root: the caller runs the test body itself
    ranInChild,  // the child ran the test; a failure is already recorded
    skipped,  // no way to run as another user here, or the child skipped; `reason` says why
  };
  Outcome outcome = Outcome::runHere;
  std::string reason;
};
UnprivilegedRun rerunCurrentTestUnprivileged();

}  // namespace strevio::test

// The first statement of a test that needs an unprivileged user (see rerunCurrentTestUnprivileged).
#define STREVIO_RUN_AS_UNPRIVILEGED_USER()                                                         \
  do {                                                                                             \
    const ::strevio::test::UnprivilegedRun strevioRun = ::strevio::test::rerunCurrentTestUnprivileged(); \
    if (strevioRun.outcome == ::strevio::test::UnprivilegedRun::Outcome::skipped)                  \
      GTEST_SKIP() << strevioRun.reason;                                                           \
    if (strevioRun.outcome == ::strevio::test::UnprivilegedRun::Outcome::ranInChild) return;       \
  } while (false)
