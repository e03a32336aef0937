/*
 * Runs a session bus and a keyring daemon as child processes and lets tests lock, unlock or freeze
 * the keyring. The constructor calls start(), which works in a fixed order: the bus first, because
 * its address goes into the keyring's environment, then the keyring, then polling until the
 * service's name is taken. A step that fails records its reason in skipReason_, and the
 * constructor then stops whatever is already running. The process ids and the folder are kept for
 * the destructor.
 */
#include "tests/Support/PrivateSecretService.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

extern char** environ;

namespace strevio::test {
namespace {

namespace fs = std::filesystem;
// Used when the keyring is first unlocked and again by unlockLogin; both must give the same one.
constexpr const char* kPassword = "strevio-test-keyring";

// Spawns the program with the environment given; stdin and the extra descriptor are the pipes' ends.
// Its output goes to the log file, so a test's own output stays readable and no pipe of the test runner is
// held open by a daemon.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int stdinFd,
            int extraFd, int extraAs, const std::string& logPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // The actions run in this order in the child: descriptor 2 copies 1, so 1 has to be the log
  // already.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (stdinFd < 0) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  // The copy made by dup2 survives exec, while the pipe's own descriptors, opened with O_CLOEXEC,
  // are closed there.
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraAs);
  std::vector<char*> args;
  // The pointers borrow from argv and environment, which outlive the call; the casts only satisfy
  // the C signature.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// runProgram does not search PATH, so the name is resolved here.
std::string onPath(const std::string& name) { return findProgram(name).value_or(name); }

// Returns the first line without its line break, or an empty string on timeout, error or end of
// file. The deadline covers the whole line: with 10 s allowed and a first piece after 4 s, the
// next poll waits at most 6 s. Bytes after the line break are dropped.
std::string readLine(int fd, std::chrono::milliseconds deadline) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

// Asks with SIGTERM, looks 100 times at 20 ms intervals (about 2 s), then kills. waitpid also
// reaps the child, so no zombie stays. The first check matters: kill with 0 or -1 would signal a
// whole group of processes.
void stop(int pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

PrivateSecretService& PrivateSecretService::shared() {
  static PrivateSecretService service;
  return service;
}

// Turns exceptions, such as a folder that cannot be created, into a skip reason, so that shared()
// still returns an object that tests can ask.
PrivateSecretService::PrivateSecretService() {
  try {
    start();
  } catch (const std::exception& error) {
    skipReason_ = std::string("the private Secret Service did not start: ") + error.what();
  }
  if (!skipReason_.empty()) {
    stop(keyringPid_);
    stop(busPid_);
    // With the ids reset, the destructor and pauseKeyring leave these processes alone.
    keyringPid_ = busPid_ = -1;
  }
}

// Returns normally in success and failure alike; an empty skipReason_ is what marks success.
void PrivateSecretService::start() {
  for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "dbus-send"}) {
    if (!haveProgram(program)) {
      skipReason_ = std::string(program) + " is not installed (scripts/install-deps.sh installs it)";
      return;
    }
  }
  char pattern[] = "/tmp/strevio-keyring-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    skipReason_ = "no temporary folder for the keyring";
    return;
  }
  // Set as soon as the folder exists, so the destructor removes it even when a later step fails.
  root_ = pattern;
  fs::create_directories(root_ + "/home");
  fs::create_directories(root_ + "/data");
  fs::create_directories(root_ + "/run");
  ::chmod((root_ + "/run").c_str(), 0700);
  // This is the daemons' whole environment, not an addition to the inherited one, so no setting of
  // the desktop session reaches them.
  const std::vector<std::string> environment = {"HOME=" + root_ + "/home", "XDG_DATA_HOME=" + root_ + "/data",
                                                "XDG_RUNTIME_DIR=" + root_ + "/run",
                                                "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")};

  int addressPipe[2];
  if (::pipe2(addressPipe, O_CLOEXEC) != 0) {
    skipReason_ = "no pipe for the bus address";
    return;
  }
  const std::string log = root_ + "/daemons.log";
  // --print-address=3 makes the bus write its address to descriptor 3, where spawn puts the pipe's
  // write end. --nofork keeps the process id valid for stop().
  busPid_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"}, environment, -1,
                  addressPipe[1], 3, log);
  ::close(addressPipe[1]);
  // The parent has closed its write end by now, so a bus that dies early gives end of file at once
  // and not a wait of 10 s.
  address_ = busPid_ > 0 ? readLine(addressPipe[0], std::chrono::seconds(10)) : std::string();
  ::close(addressPipe[0]);
  if (address_.empty()) {
    skipReason_ = "the private session bus did not start";
    return;
  }
  std::vector<std::string> keyringEnvironment = environment;
  keyringEnvironment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);

  int passwordPipe[2];
  if (::pipe2(passwordPipe, O_CLOEXEC) != 0) {
    skipReason_ = "no pipe for the keyring password";
    return;
  }
  // --unlock reads the password from standard input up to end of file, which arrives when the
  // parent closes its write end below. --foreground keeps the daemon under the id returned here.
  keyringPid_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                      keyringEnvironment, passwordPipe[0], -1, -1, log);
  ::close(passwordPipe[0]);
  const std::string password = kPassword;
  // The few bytes fit into the pipe's buffer, so this does not wait for the daemon to read them.
  [[maybe_unused]] const ssize_t written = ::write(passwordPipe[1], password.data(), password.size());
  ::close(passwordPipe[1]);
  if (keyringPid_ <= 0) {
    skipReason_ = "gnome-keyring-daemon did not start";
    return;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  RunOptions options;
  options.environment = {{"DBUS_SESSION_BUS_ADDRESS", address_}};
  // The keyring owns its name once it serves; asking does not start another one.
  for (int attempt = 0; attempt < 200; ++attempt) {
    // 200 attempts with pauses of 50 ms make the 10 s of the message, plus the time dbus-send
    // itself takes.
    const ProcessOutput answer =
        runProgram(onPath("dbus-send"), {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                   options);
    if (answer.out.find("boolean true") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  skipReason_ = "gnome-keyring-daemon did not take the Secret Service's name within 10 s";
}

// True means that dbus-send got a reply without an error; the reply's content is not looked at.
bool PrivateSecretService::lockLogin() const {
  RunOptions options;
  options.environment = {{"DBUS_SESSION_BUS_ADDRESS", address_}};
  const ProcessOutput answer = runProgram(
      onPath("dbus-send"), {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                    "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login"},
      options);
  return answer.exitCode == 0;
}

// The folders must be those the running daemon was given, since its control socket is found
// through them.
bool PrivateSecretService::unlockLogin() const {
  RunOptions options;
  options.environment = {{"DBUS_SESSION_BUS_ADDRESS", address_},
                         {"HOME", root_ + "/home"},
                         {"XDG_DATA_HOME", root_ + "/data"},
                         {"XDG_RUNTIME_DIR", root_ + "/run"}};
  options.standardInput = kPassword;
  // A second daemon hands the password to the running one over its control socket, then exits.
  const ProcessOutput answer =
      runProgram(onPath("gnome-keyring-daemon"), {"--unlock", "--components=secrets"}, options);
  return answer.exitCode == 0;
}

// SIGSTOP cannot be caught, so callers of the service get no answer until SIGCONT. Does nothing
// when no daemon runs.
void PrivateSecretService::pauseKeyring(bool paused) const {
  if (keyringPid_ > 0) ::kill(keyringPid_, paused ? SIGSTOP : SIGCONT);
}

// Continues the keyring first: a stopped process does not act on SIGTERM and would use up the
// whole grace period in stop(). The keyring goes before the bus it is connected to.
PrivateSecretService::~PrivateSecretService() {
  pauseKeyring(false);
  stop(keyringPid_);
  stop(busPid_);
  if (!root_.empty()) {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

}  // namespace strevio::test
