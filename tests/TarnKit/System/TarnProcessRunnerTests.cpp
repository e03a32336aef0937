/*
 * Runs real shell commands to check how a child process is started, read, limited and stopped.
 * Output takes two paths: the result keeps the raw bytes, whole up to a limit or only the tail,
 * while a callback receives chunks during the run. A non-zero exit or a signal is an ordinary
 * result; failing to launch and being cancelled are exceptions. Several tests cancel from within
 * the output callback, since output proves that the child is running. The escalation tests at the
 * end check that cancelling also reaches tools that ignore SIGTERM and the helpers they started.
 */
#include "TarnKit/System/TarnProcessRunner.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "TarnKit/System/TarnProcessError.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

const platform::Url kShell = platform::Url::fileURL("/bin/sh");

// Passes the script to the shell as one argument. By default only the tail of standard output is
// kept.
TarnProcessResult runShell(const std::string& script, bool captureFullStdout = false) {
  return TarnProcessRunner::run(kShell, {"-c", script}, std::nullopt, std::nullopt, captureFullStdout);
}

// "1\n2\n...", the first `size` bytes of `seq 1 30000`.
std::string sequenceText(std::size_t size) {
  std::string text;
  // Whole lines are added until the text is long enough and then cut, as head -c does. A size of 5
  // builds "1\n2\n3\n" and leaves "1\n2\n3".
  for (int i = 1; text.size() < size; ++i) text += std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

std::map<std::string, std::string> parseEnvironment(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first equals sign, so "A=b=c" gives the value "b=c". A line without one, such
    // as the rest of a value with line breaks, is skipped.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) out[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return out;
}

bool isCancelledError(const TarnProcessError& error) { return error.errorCase() == TarnProcessError::Case::cancelled; }

TEST(TarnProcessRunnerTests, KeepsLargeOutputWholeOrItsTail) {
  // Standard error first and both larger than a pipe: the run must drain both while the child runs.
  const std::string script = "seq 1 30000 | head -c 100000 >&2; seq 1 30000 | head -c 100000";
  const std::string whole = sequenceText(100000);
  // The last 32768 of 100000 bytes, starting at offset 67232.
  const std::string tail = whole.substr(whole.size() - 32768);
  for (bool captureFullStdout : {true, false}) {
    const TarnProcessResult result = runShell(script, captureFullStdout);
    EXPECT_EQ(result.exitCode, 0);
    // The flag affects standard output only; of standard error the tail is kept in both rounds.
    EXPECT_EQ(result.stdout, captureFullStdout ? whole : tail) << captureFullStdout;
    EXPECT_EQ(result.stderr, tail);
  }
}

TEST(TarnProcessRunnerTests, AFullCaptureKeepsAtMostItsLimitAndStopsAToolThatPrintsWithoutEnd) {
  constexpr std::size_t limit = TarnProcessRunner::fullCaptureLimit;
  const struct {
    // Exactly the limit is still a complete capture. One byte more sets the flag, drops the extra
    // byte and ends the child at once, without waiting for the sleep that follows.
    std::string script;
    std::size_t kept;
    bool reached;
  } rows[] = {
      {"head -c " + std::to_string(limit) + " /dev/zero", limit, false},
      {"head -c " + std::to_string(limit + 1) + " /dev/zero; sleep 60", limit, true},
      // Never ends by itself and shrugs off SIGTERM: only the limit stops it.
      {"trap '' TERM; while :; do cat /dev/zero; done", limit, true},
  };
  for (const auto& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    const TarnProcessResult result = runShell(row.script, true);
    // The bound is well below the 60 seconds of the sleeping script, so waiting for that child to
    // finish would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << row.script;
    EXPECT_EQ(result.stdout.size(), row.kept) << row.script;
    EXPECT_EQ(result.stdoutLimitReached, row.reached) << row.script;
    // A child stopped at the limit gives a normal result with SIGKILL as its exit code, not an
    // exception.
    EXPECT_EQ(result.exitCode, row.reached ? SIGKILL : 0) << row.script;
  }
  // The tail capture has no such limit to reach.
  const TarnProcessResult tail = runShell("head -c " + std::to_string(limit + 1) + " /dev/zero", false);
  EXPECT_FALSE(tail.stdoutLimitReached);
  // Older bytes are discarded as new ones arrive, so the tool runs to its end and the result has
  // the size of the tail.
  EXPECT_EQ(tail.stdout.size(), TarnProcessRunner::tailLimit);
}

TEST(TarnProcessRunnerTests, TheTailLimitKeepsExactlyItsSize) {
  // One byte below the limit, exactly on it, and one above: only the last case loses a byte.
  const struct {
    int size;
    std::size_t kept;
  } rows[] = {{32767, 32767}, {32768, 32768}, {32769, 32768}};
  for (const auto& row : rows) {
    // tr turns the zero bytes into x, so the count is taken over plain text.
    const std::string script = "head -c " + std::to_string(row.size) + " /dev/zero | tr '\\0' x >&2";
    EXPECT_EQ(runShell(script).stderr.size(), row.kept) << row.size;
  }
}

TEST(TarnProcessRunnerTests, AnEnvironmentIsLaidOverTheWholeInheritedOne) {
  ::setenv("TARN_RUNNER_INHERITED", "from the parent", 1);
  // The program is given by its full path, so replacing PATH for the child does not affect whether
  // env is found.
  const TarnProcessResult overlaid =
      TarnProcessRunner::run(platform::Url::fileURL("/usr/bin/env"), {}, std::nullopt,
                             std::map<std::string, std::string>{{"PATH", "/custom/bin"}, {"TARN_RUNNER_ADDED", "new"}});
  const TarnProcessResult inherited = TarnProcessRunner::run(platform::Url::fileURL("/usr/bin/env"), {});
  // Taken while the inherited variable is still set, because the line after it removes the
  // variable from this process.
  std::map<std::string, std::string> expected = platform::ChildProcess::currentEnvironment();
  ::unsetenv("TARN_RUNNER_INHERITED");

  const std::map<std::string, std::string> seen = parseEnvironment(overlaid.stdout);
  std::map<std::string, std::string> expectedOverlaid = expected;
  expectedOverlaid["PATH"] = "/custom/bin";
  expectedOverlaid["TARN_RUNNER_ADDED"] = "new";
  for (const auto& [key, value] : expectedOverlaid) {
    if (value.find('\n') != std::string::npos) continue;  // not readable back from env's output
    // The placeholder tells a variable that is missing from one that is present but empty.
    EXPECT_EQ(seen.count(key) ? seen.at(key) : "<missing>", value) << key;
  }
  // The loop finds missing or changed variables; comparing the sizes also finds ones that should
  // not be there.
  EXPECT_EQ(seen.size(), expectedOverlaid.size());

  const std::map<std::string, std::string> plain = parseEnvironment(inherited.stdout);
  EXPECT_EQ(plain.at("TARN_RUNNER_INHERITED"), "from the parent");
  // The overlay of the first run belonged to that child alone and did not leak into this process
  // or the next run.
  EXPECT_EQ(plain.count("TARN_RUNNER_ADDED"), 0u);
  EXPECT_EQ(plain.at("PATH"), expected.at("PATH"));
}

TEST(TarnProcessRunnerTests, StandardInputIsAtEndOfFile) {
  // Both read and cat must meet the end of input at once. With an open input that sends nothing,
  // either would block and the run would not return.
  const TarnProcessResult result = runShell("if read line; then echo got; else echo eof; fi; cat; echo done");
  EXPECT_EQ(result.stdout, "eof\ndone\n");
}

TEST(TarnProcessRunnerTests, ArgumentsAndWorkingFolderAreUsedAsGiven) {
  strevio::test::TemporaryDirectory folder;
  // After the script, "sh" becomes $0 and the other four become "$@". printf repeats its format
  // for each, so the empty last argument shows up as the final lone bar. $HOME and * arrive
  // unexpanded because no shell reads them on the way.
  const TarnProcessResult result =
      TarnProcessRunner::run(kShell, {"-c", "pwd -P; printf '%s|' \"$@\"", "sh", "a b", "$HOME", "*", ""},
                             platform::Url::fileURL(folder.path(), true));
  // pwd -P prints the path with links resolved, so the expected folder must be resolved as well in
  // case the temporary folder lies behind a link.
  char* resolved = ::realpath(folder.path().c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  // realpath allocates its result with malloc; it is copied and freed before the check. The
  // assertion above keeps a null pointer out of the string.
  const std::string physical = resolved;
  std::free(resolved);
  EXPECT_EQ(result.stdout, physical + "\na b|$HOME|*||");
}

TEST(TarnProcessRunnerTests, ANonZeroExitOrASignalIsAResult) {
  // A child ended by a signal reports the signal's number itself, not 128 plus that number as a
  // shell would. What it printed before its end is kept.
  const struct {
    std::string script;
    int32_t exitCode;
    std::string stdout;
    std::string stderr;
  } rows[] = {
      {"echo out; echo oops >&2; exit 3", 3, "out\n", "oops\n"},
      {"echo before; kill -KILL $$", SIGKILL, "before\n", ""},
      {"kill -TERM $$", SIGTERM, "", ""},
  };
  for (const auto& row : rows) {
    const TarnProcessResult result = runShell(row.script);
    EXPECT_EQ(result, (TarnProcessResult{row.exitCode, row.stdout, row.stderr})) << row.script;
  }
}

TEST(TarnProcessRunnerTests, ALaunchFailureIsThePlatformsErrorUnchanged) {
  strevio::test::TemporaryDirectory folder;
  const std::string plain = folder.write("plain", "#!/bin/sh\n");
  ::chmod(plain.c_str(), 0644);
  // Four ways to fail before anything runs: no such file, a file without execute permission, a
  // missing working folder although the shell exists, and an address that is not a file.
  const struct {
    platform::Url executable;
    std::optional<platform::Url> workingDirectory;
    int errorNumber;
  } rows[] = {
      {platform::Url::fileURL(folder.file("absent")), std::nullopt, ENOENT},
      {platform::Url::fileURL(plain), std::nullopt, EACCES},
      {kShell, platform::Url::fileURL(folder.file("no-such-folder"), true), ENOENT},
      {*platform::Url::parse("https://example.com/sh"), std::nullopt, EINVAL},
  };
  for (const auto& row : rows) {
    try {
      TarnProcessRunner::run(row.executable, {"-c", "true"}, row.workingDirectory);
      ADD_FAILURE() << row.executable.absoluteString() << " ran";
    } catch (const platform::ProcessLaunchError& error) {
      EXPECT_EQ(error.errorNumber(), row.errorNumber) << row.executable.absoluteString();
    }
  }
}

TEST(TarnProcessRunnerTests, AHandleCancelledBeforeTheRunStartsNothing) {
  strevio::test::TemporaryDirectory folder;
  const std::string marker = folder.file("started");
  auto cancellation = std::make_shared<TarnProcessCancellation>();
  cancellation->cancel();
  try {
    // The marker path arrives as $0, so a child that did start would leave the file behind.
    TarnProcessRunner::run(kShell, {"-c", "touch \"$0\"", marker}, std::nullopt, std::nullopt, false, cancellation);
    ADD_FAILURE() << "ran";
  } catch (const TarnProcessError& error) {
    EXPECT_TRUE(isCancelledError(error));
  }
  EXPECT_FALSE(platform::FileIO::exists(marker));
}

TEST(TarnProcessRunnerTests, CancellingDuringTheRunTerminatesTheChild) {
  auto cancellation = std::make_shared<TarnProcessCancellation>();
  std::string seen;
  try {
    // exec: the shell becomes sleep, so the terminate request reaches the one process that runs.
    TarnProcessRunner::run(kShell, {"-c", "echo started; exec sleep 30"}, std::nullopt, std::nullopt, false,
                           cancellation, [&](const std::string& chunk) {
                             // Chunks may break anywhere, so they are joined before the word is
                             // looked for.
                             seen += chunk;
                             // Cancelling happens inside the runner's own callback, so the run
                             // must not hold anything here that cancel() needs.
                             if (seen.find("started") != std::string::npos) cancellation->cancel();
                           });
    ADD_FAILURE() << "returned";
  } catch (const TarnProcessError& error) {
    EXPECT_TRUE(isCancelledError(error));
  }
  EXPECT_TRUE(cancellation->isCancelled());
}

TEST(TarnProcessRunnerTests, CancellingFromAnotherThreadTerminatesTheChild) {
  auto cancellation = std::make_shared<TarnProcessCancellation>();
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  std::thread canceller([&] {
    std::unique_lock guard(lock);
    // The predicate covers both orders: if the output came before this thread began to wait,
    // started is already true and it does not wait for a notification it missed.
    changed.wait(guard, [&] { return started; });
    cancellation->cancel();
  });
  try {
    TarnProcessRunner::run(kShell, {"-c", "echo started; exec sleep 30"}, std::nullopt, std::nullopt, false,
                           cancellation, [&](const std::string&) {
                             std::lock_guard guard(lock);
                             started = true;
                             changed.notify_all();
                           });
    ADD_FAILURE() << "returned";
  } catch (const TarnProcessError& error) {
    EXPECT_TRUE(isCancelledError(error));
  }
  // The thread uses locals of this test by reference, so it has to end before they do.
  canceller.join();
}

// A handle that is passed but not used must neither turn a good result into an exception nor come
// back cancelled.
TEST(TarnProcessRunnerTests, AnUncancelledHandleLeavesTheResult) {
  auto cancellation = std::make_shared<TarnProcessCancellation>();
  const TarnProcessResult result =
      TarnProcessRunner::run(kShell, {"-c", "echo fine"}, std::nullopt, std::nullopt, false, cancellation);
  EXPECT_EQ(result.stdout, "fine\n");
  EXPECT_FALSE(cancellation->isCancelled());
}

TEST(TarnProcessRunnerTests, AGrandchildHoldingThePipesDoesNotKeepTheRunWaiting) {
  // The background sleep inherits both pipes and holds them open after the shell has ended, so end
  // of file would come only after 30 seconds. The run has to finish on the shell's exit instead
  // and still deliver what was printed.
  const TarnProcessResult result = runShell("sleep 30 & echo $!; echo parent done >&2");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.stderr, "parent done\n");
  const pid_t grandchild = static_cast<pid_t>(std::atol(result.stdout.c_str()));
  // A pid of 0 would make the kill below hit this test's own process group, so anything but a
  // positive number stops the test here.
  ASSERT_GT(grandchild, 0);
  ::kill(grandchild, SIGKILL);
}

TEST(TarnProcessRunnerTests, OutputChunksOfBothStreamsReachTheCallback) {
  std::string delivered;
  const TarnProcessResult result =
      TarnProcessRunner::run(kShell, {"-c", "printf 'out'; printf 'err' >&2"}, std::nullopt, std::nullopt, false,
                             nullptr, [&](const std::string& chunk) { delivered += chunk; });
  EXPECT_EQ(result.stdout, "out");
  EXPECT_EQ(result.stderr, "err");
  // The order of the two streams is not fixed.
  std::sort(delivered.begin(), delivered.end());
  // Both sides are sorted by character: "outerr" and "errout" both become "eorrtu". This checks
  // that nothing is lost or doubled without fixing the order.
  std::string expected = "outerr";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(delivered, expected);
}

TEST(TarnProcessRunnerTests, AChunkThatIsNotUTF8IsCapturedButNotDelivered) {
  std::vector<std::string> delivered;
  const TarnProcessResult result =
      TarnProcessRunner::run(kShell, {"-c", "printf 'ok\\377'"}, std::nullopt, std::nullopt, false, nullptr,
                             [&](const std::string& chunk) { delivered.push_back(chunk); });
  EXPECT_EQ(result.stdout, "ok\xff");
  // The whole chunk is held back, including its readable "ok"; a callback therefore cannot be used
  // as a complete copy of the output.
  EXPECT_TRUE(delivered.empty());
  // The result still has the raw byte, and the text form shows U+FFFD in its place.
  EXPECT_EQ(result.stdoutString(), "ok\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

bool isCancelled(const TarnProcessError& error) { return error.errorCase() == TarnProcessError::Case::cancelled; }

// Waits (bounded) until the process is gone or only a zombie awaiting its new parent.
bool endsWithin(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means gone;
    // another error, such as a lack of permission, does not.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::string state;
    try {
      // The process can vanish between the two checks, and its stat file with it, so a failed read
      // counts as ended.
      state = platform::FileIO::readFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
      return true;
    }
    // The stat line has the form "42 (sleep) Z ...", with the state two characters after the
    // closing bracket. The last bracket is searched for because the name may contain one itself.
    const auto close = state.rfind(')');
    if (close != std::string::npos && close + 2 < state.size() && state[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(TarnProcessRunnerEscalation, AToolThatIgnoresTerminationIsKilledAfterTheGracePeriod) {
  // The argument is the time between the terminate request and the kill; a short one keeps the
  // test quick.
  auto cancellation = std::make_shared<TarnProcessCancellation>(std::chrono::milliseconds(200));
  std::string seen;
  const auto started = std::chrono::steady_clock::now();
  try {
    // Ignoring TERM is inherited by sleep; only SIGKILL of the group ends the run before sleep does.
    TarnProcessRunner::run(kShell, {"-c", "trap '' TERM; echo started; sleep 60; echo woke"}, std::nullopt,
                           std::nullopt, false, cancellation, [&](const std::string& chunk) {
                             seen += chunk;
                             if (seen.find("started") != std::string::npos) cancellation->cancel();
                           });
    ADD_FAILURE() << "returned";
  } catch (const TarnProcessError& error) {
    EXPECT_TRUE(isCancelled(error));
  }
  // Generous: well under the 60 s the tool would otherwise take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  // If only the sleep had been killed, the shell would have gone on to print this word, so its
  // absence shows that the shell ended too.
  EXPECT_EQ(seen.find("woke"), std::string::npos);
}

TEST(TarnProcessRunnerEscalation, CancellingStopsTheHelpersTheToolStarted) {
  auto cancellation = std::make_shared<TarnProcessCancellation>();
  std::string seen;
  pid_t helper = 0;
  try {
    // The helper runs in the background and the shell waits for it, so stopping the shell alone
    // would leave the helper running.
    TarnProcessRunner::run(kShell, {"-c", "sleep 60 & echo \"helper $!\"; wait"}, std::nullopt, std::nullopt, false,
                           cancellation, [&](const std::string& chunk) {
                             seen += chunk;
                             const auto at = seen.find("helper ");
                             // The pid is read only once its newline has arrived: a chunk ending
                             // in "helper 12" could be the start of 1234. The check for 0 makes
                             // this happen once.
                             if (at != std::string::npos && seen.find('\n', at) != std::string::npos && helper == 0) {
                               // 7 is the length of "helper ", so the number starts right there.
                               helper = static_cast<pid_t>(std::atol(seen.c_str() + at + 7));
                               cancellation->cancel();
                             }
                           });
    ADD_FAILURE() << "returned";
  } catch (const TarnProcessError& error) {
    EXPECT_TRUE(isCancelled(error));
  }
  ASSERT_GT(helper, 0);
  // The helper is a child of the shell and not of this process, so it cannot be waited for
  // directly and has to be polled.
  const bool ended = endsWithin(helper, std::chrono::seconds(20));
  EXPECT_TRUE(ended);
  // Cleans up after a failure, so the helper does not outlive the test. A pid that has ended is
  // not signalled, since the number may belong to another process by then.
  if (!ended) ::kill(helper, SIGKILL);
}

}  // namespace
}  // namespace tarn
