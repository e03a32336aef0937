/*
 * Provides temporary folders, a private home, a runner for child processes and a way to repeat a
 * test as an unprivileged user. runStrevio, the readelf checks and rerunCurrentTestUnprivileged
 * all rest on runProgram, which feeds the input and drains both outputs in one poll loop.
 * ScopedHome and runStrevio share homeEnvironment: the first redirects the variables in the test
 * process, the second in the child alone. Folders are removed by their destructors, so what a
 * child wrote must be read before then.
 */
#include "tests/Support/TestSupport.h"
#include "tests/Support/MediaFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace strevio::test {
namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
  std::string base = "/tmp";
  // A variable that is set but empty counts as unset.
  if (const char* t = std::getenv("STREVIO_TEST_TMP"); t && *t) base = t;
  std::string pattern = base + "/strevio-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating null.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
  path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so that they can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symbolic links are left out because changing permissions follows them and would alter a
    // folder outside this one.
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
  }
  fs::remove_all(path_, ec);
}

std::string TemporaryDirectory::file(std::string_view name) const { return path_ + "/" + std::string(name); }

// The name may contain folders, which are created: "a/b.txt" makes "a" first. An existing file is
// replaced.
std::string TemporaryDirectory::write(std::string_view name, std::string_view bytes) const {
  std::string full = file(name);
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + full);
  return full;
}

namespace {
// Has to list the same names as homeEnvironment; one missing here would be changed by ScopedHome
// and not restored.
const char* const kHomeVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};

std::map<std::string, std::string> homeEnvironment(const std::string& root) {
  fs::create_directories(root + "/home");
  fs::create_directories(root + "/data");
  fs::create_directories(root + "/config");
  fs::create_directories(root + "/tmp");
  return {{"HOME", root + "/home"},
          {"XDG_DATA_HOME", root + "/data"},
          {"XDG_CONFIG_HOME", root + "/config"},
          {"TMPDIR", root + "/tmp"}};
}
}  // namespace

// Saves all values before setting any; nullopt records a variable that was not set, so that the
// destructor clears it and does not leave it empty.
ScopedHome::ScopedHome() {
  for (const char* name : kHomeVariables) {
    const char* v = std::getenv(name);
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  for (const auto& [k, v] : homeEnvironment(root_.path())) setenv(k.c_str(), v.c_str(), 1);
}

ScopedHome::~ScopedHome() {
  for (const auto& [k, v] : saved_) {
    if (v) setenv(k.c_str(), v->c_str(), 1);
    else unsetenv(k.c_str());
  }
}

// Runs the program to its end and returns its output and exit code; throws when it cannot be
// started. The program is a path, as PATH is not searched. There is no time limit: the call lasts
// until both output pipes are closed, also by any grandchild that inherited them.
ProcessOutput runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The caller's values replace inherited ones. A variable can be overridden this way but not
  // removed.
  for (const auto& [k, v] : options.environment) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete; growing it later could move the strings
  // and leave them dangling.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings;
  argStrings.push_back(options.argv0.value_or(program));
  for (const auto& a : arguments) argStrings.push_back(a);
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int inPipe[2], outPipe[2], errPipe[2];
  // O_CLOEXEC leaves the child just the copies made by dup2 below. If it also held the write end
  // of its own input, it would never see end of file.
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (options.workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends; while it held a write end, reading the outputs would
  // never reach end of file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // posix_spawn returns the error number itself, hence strerror(rc) and not errno.
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("could not start " + program + ": " + std::strerror(rc));
  }

  ProcessOutput result;
  std::string_view pendingInput = options.standardInput;
  int inFd = inPipe[1];
  // With nothing to send, closing the pipe gives the child end of file at once.
  if (pendingInput.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write could deadlock with large input: the child stuck on a full output pipe,
    // this process stuck in write and not reading.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen || inFd >= 0) {
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
    if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (const auto& p : fds) {
      // A closed pipe shows up as POLLHUP or POLLERR, which poll reports unasked, so any event
      // leads to the read or write that settles it.
      if (!p.revents) continue;
      if (p.fd == inFd) {
        ssize_t n = ::write(inFd, pendingInput.data(), pendingInput.size());
        // A write may take only part: of 100000 bytes, an empty 64 KiB pipe accepts 65536, and
        // 34464 wait for later rounds.
        if (n > 0) pendingInput.remove_prefix(static_cast<std::size_t>(n));
        // A full pipe is retried later; another error drops the remaining input, so that the loop
        // can end.
        if (n < 0 && errno != EAGAIN) pendingInput = {};
        if (pendingInput.empty()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      if (n > 0) {
        (p.fd == outPipe[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file or an error other than EINTR finishes this stream; after EINTR it stays open
        // for the next round.
        if (p.fd == outPipe[0]) outOpen = false;
        else errOpen = false;
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL (9) gives 137.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

// Runs the binary with a fresh home that is deleted on return. try_emplace keeps a HOME or XDG
// folder the caller has set, so a test that looks at the files afterwards passes its own.
ProcessOutput runStrevio(const std::vector<std::string>& arguments, const RunOptions& options) {
  TemporaryDirectory home;
  RunOptions merged = options;
  for (const auto& [k, v] : homeEnvironment(home.path())) merged.environment.try_emplace(k, v);
  return runProgram(strevioBinary(), arguments, merged);
}

std::string strevioBinary() { return STREVIO_BINARY; }

namespace {
// The skip and assert macros return from this function only, so the calling test goes on with its
// next statement.
void expectNeeded(const std::string& binary, const std::string& library, bool needed) {
  if (!std::filesystem::exists(binary)) GTEST_SKIP() << "the binary is not built: " << binary;
  const std::optional<std::string> readelf = findProgram("readelf");
  if (!readelf) GTEST_SKIP() << "readelf is missing";
  const ProcessOutput output = runProgram(*readelf, {"-d", binary});
  ASSERT_EQ(output.exitCode, 0) << output.err;
  // Without this check, output that lists no libraries at all would count as proof that the
  // library is not needed.
  ASSERT_NE(output.out.find("(NEEDED)"), std::string::npos) << "no dynamic section read";
  EXPECT_EQ(output.out.find(library) != std::string::npos, needed) << output.out;
}
}  // namespace

void expectDoesNotNeed(const std::string& binary, const std::string& library) {
  expectNeeded(binary, library, false);
}

void expectNeeds(const std::string& binary, const std::string& library) { expectNeeded(binary, library, true); }
std::string sourceDirectory() { return STREVIO_SOURCE_DIR; }
std::string buildDirectory() { return STREVIO_BUILD_DIR; }
std::string cmakeCommand() { return STREVIO_CMAKE_COMMAND; }

// A missing file and an empty one give the same result. Reading to the end of the stream also
// suits /proc files, whose reported size is 0.
std::string readFileOrEmpty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to 10 s for the process to run the command and sleep, then returns its open descriptors
// in ascending order; empty on timeout.
std::vector<int> descriptorsOnceAsleepIn(pid_t pid, const std::string& command) {
  const std::string folder = "/proc/" + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto asleep = [&] {
    // Between fork and exec the process still bears its parent's name. The kernel cuts this name
    // to 15 characters, so a longer command would never match.
    if (readFileOrEmpty(folder + "/comm") != command + "\n") return false;
    // The state follows the parenthesised name, which may itself hold ") ".
    const std::string stat = readFileOrEmpty(folder + "/stat");
    // In "42 (a) b) S 1" the last ") " is the one after b, and two characters further stands the
    // state S.
    const auto end = stat.rfind(") ");
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
  };
  while (!asleep()) {
    if (std::chrono::steady_clock::now() > deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<int> numbers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/fd", error)) {
    numbers.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Unlike findProgram, an unset PATH means false here and no default folders are tried.
bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

namespace {

std::optional<std::string> programOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  }
  return std::nullopt;
}

// The first folder on the way to `path` that others cannot pass through, if any: the unprivileged
// child could not start the test binary from there.
std::optional<std::string> closedFolderOnTheWayTo(const fs::path& path) {
  // With /root at 0700, /root/b/test passes the check at /root/b if that is 0755 and returns
  // /root. The root folder needs its own exit, since its parent is itself.
  for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return folder.string();
    if (folder == folder.root_path()) break;
  }
  return std::nullopt;
}

// Set in the child's environment, so that a child still running as root reports a failure and does
// not start another child.
constexpr const char* kChildMarker = "STREVIO_TEST_UNPRIVILEGED_CHILD";

}  // namespace

// Without root it returns the default result at once, which is also the way the child takes. With
// root it starts this binary again as nobody, limited to the current test, and reports whether
// that test ran there or why it was skipped.
UnprivilegedRun rerunCurrentTestUnprivileged() {
  using Outcome = UnprivilegedRun::Outcome;
  if (::geteuid() != 0) return {};
  if (std::getenv(kChildMarker)) {
    ADD_FAILURE() << "the child meant to run as an unprivileged user still runs as root";
    return {Outcome::ranInChild, {}};
  }
  const std::optional<std::string> setpriv = programOnPath("setpriv");
  if (!setpriv) return {Outcome::skipped, "runs as root, and setpriv (util-linux) is missing to run it as nobody"};
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return {Outcome::skipped, "runs as root, and there is no user nobody to run it as"};
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {Outcome::skipped, "runs as root, and the test binary cannot be found to run it as nobody"};

  // Null outside a running test, so the function has to be called from within one.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  TemporaryDirectory root;
  const std::map<std::string, std::string> home = homeEnvironment(root.path());
  if (closedFolderOnTheWayTo(self)) {
    // A checkout in a private folder (mktemp -d makes 0700 folders): nobody runs a copy of the binary
    // from the folder it is given.
    const fs::path copy = fs::path(root.path()) / "bin" / self.filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(self, copy, error);
    // The copy helps only if the temporary folder can be reached itself. Its parents are checked
    // here; the folder is handed to nobody below.
    if (error || closedFolderOnTheWayTo(root.path())) {
      return {Outcome::skipped, "runs as root, and nobody can reach neither the test binary nor a copy of it"};
    }
    self = copy;
  }
  // Comes after the copy, so that the binary changes owner too. The iterator does not list the
  // root folder, which therefore gets its own chown.
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    if (::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      return {Outcome::skipped, "runs as root, and cannot hand a temporary folder to nobody"};
    }
  }
  if (::chown(root.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    return {Outcome::skipped, "runs as root, and cannot hand a temporary folder to nobody"};
  }

  RunOptions options;
  options.environment = home;
  // Sends the child's TemporaryDirectory objects to a folder that nobody owns and may write to.
  options.environment["STREVIO_TEST_TMP"] = root.file("tmp");
  options.environment[kChildMarker] = "1";
  options.workingDirectory = root.path();
  const ProcessOutput child = runProgram(
      *setpriv, {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                 "--clear-groups", "--", self.string(), "--gtest_filter=" + filter, "--gtest_color=no"},
      options);
  const std::string log = child.out + child.err;
  // A skipped test also exits with 0, so only the log tells it from a passed one.
  if (child.exitCode == 0 && log.find("[  SKIPPED ] 1 test") != std::string::npos) {
    return {Outcome::skipped, "as nobody: " + log};
  }
  // Exit code 0 is not enough: a filter that matches no test exits with 0 as well, but does not
  // report one passed test.
  if (child.exitCode != 0 || log.find("[  PASSED  ] 1 test") == std::string::npos) {
    ADD_FAILURE() << "as nobody (exit code " << child.exitCode << "):\n" << log;
  }
  // Returned after a failure too: it is already recorded in this test, and the body must not run
  // again as root.
  return {Outcome::ranInChild, {}};
}

}  // namespace strevio::test
