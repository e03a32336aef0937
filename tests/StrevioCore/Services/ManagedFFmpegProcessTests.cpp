/*
 * Runs shell scripts in place of ffmpeg and checks how ManagedFFmpegProcess turns their error
 * output, exits and signals into a RunState. The first tests feed RunState directly through
 * appendErrorText and recordExit; the later ones launch a script made by writeTool and read the
 * state through the process. Output arrives while a test is looking, so a test that acts on a live
 * child first waits with eventually for a line the script prints. Final lines and exit codes are
 * compared once the run is seen as ended, mostly through waitForExit.
 */
#include "StrevioCore/Services/ManagedFFmpegProcess.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Process/ProcessLaunchError.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using RunState = ManagedFFmpegProcess::RunState;
using Lines = std::vector<std::string>;

// A fake ffmpeg: a shell script in the test's folder.
platform::Url writeTool(const test::TemporaryDirectory& folder, const std::string& body) {
  // The path is the same for each call with one folder, so a later script takes the place of the
  // earlier one. The execute bits set next are needed because the kernel will not launch a file
  // without them.
  const std::string path = folder.write("ffmpeg", "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return platform::Url::fileURL(path);
}

// Polls until the condition holds or ten seconds have passed.
bool eventually(const std::function<bool()>& condition) {
  // A steady clock keeps the limit at ten seconds even if the system time is changed during the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last check after the deadline, so a condition that came true during the final sleep still
  // counts.
  return condition();
}

// True once no process has the pid: a zombie still has it.
bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Both ends are included: from 121 to 200 gives 80 lines.
Lines numberedLines(const std::string& prefix, int from, int to) {
  Lines lines;
  for (int i = from; i <= to; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

TEST(ManagedFFmpegProcessTests, ErrorTextBecomesTrimmedLinesWithCarriageReturnsAsLineEnds) {
  // A row's chunks are appended in order to one fresh state. In the third row "fra", "me=1 " and "
  // fps=25\r\n" join into one line whose two inner spaces stay, because trimming touches the ends
  // only; the "\n" after the "\r" ends an empty line, which is dropped.
  const struct {
    std::vector<std::string> chunks;
    Lines lines;
    // Text after the last line end, kept untrimmed: the blank row leaves three spaces here
    // although its blank lines vanish.
    std::string partial;
    // Counts lines that report damage, not words: the last row has "CORRUPT" and "invalid data
    // found" on two lines, yet expects 1.
    int64_t corrupt;
  } rows[] = {
      {{"frame=1\rframe=2"}, {"frame=1"}, "frame=2", 0},
      {{"frame=1\rframe=2", "\r"}, {"frame=1", "frame=2"}, "", 0},
      {{"fra", "me=1 ", " fps=25\r\n"}, {"frame=1  fps=25"}, "", 0},
      {{"  \n\n\t\r\r\n", "   "}, {}, "   ", 0},
      {{"[h264 @ 0x1] Invalid NAL unit size (4512 > 310).\n"},
       {"[h264 @ 0x1] Invalid NAL unit size (4512 > 310)."},
       "",
       1},
      {{"[mpegts] Packet corrupt (stream = 0, dts = 90000).\n"},
       {"[mpegts] Packet corrupt (stream = 0, dts = 90000)."},
       "",
       1},
      {{"0x1f is invalid as first byte of an EBML number\n"},
       {"0x1f is invalid as first byte of an EBML number"},
       "",
       1},
      {{"CORRUPT\ninvalid data found\n"}, {"CORRUPT", "invalid data found"}, "", 1},
  };
  for (const auto& row : rows) {
    RunState state;
    for (const std::string& chunk : row.chunks) state.appendErrorText(chunk);
    EXPECT_EQ(state.stderrLines, row.lines) << row.chunks.front();
    EXPECT_EQ(state.partialLine, row.partial) << row.chunks.front();
    EXPECT_EQ(state.corruptPacketCount, row.corrupt) << row.chunks.front();
    // Text alone must not end a run; the flag and the exit code wait for recordExit.
    EXPECT_FALSE(state.terminated);
    EXPECT_FALSE(state.exitCode);
  }
}

TEST(ManagedFFmpegProcessTests, KeepsTheNewestEightyLinesAndTheExitAddsThePartialOne) {
  RunState state;
  // With 80 lines kept out of 200, the oldest survivor is 200 - 80 + 1 = 121.
  for (int i = 1; i <= 200; ++i) state.appendErrorText("frame=" + std::to_string(i) + "\r");
  state.appendErrorText("  last words ");
  EXPECT_EQ(state.stderrLines, numberedLines("frame=", 121, 200));

  // The exit turns the unfinished text into a trimmed line and empties partialLine. It comes on
  // top of the 80 kept lines, so 81 are expected here.
  state.recordExit(1);
  Lines expected = numberedLines("frame=", 121, 200);
  expected.push_back("last words");
  EXPECT_EQ(state.stderrLines, expected);
  EXPECT_EQ(state.partialLine, "");
  EXPECT_TRUE(state.terminated);
  EXPECT_EQ(state.exitCode, 1);

  // A blank unfinished line adds nothing; an unfinished corrupt report is kept but not counted.
  RunState blank;
  blank.appendErrorText(" \t");
  blank.recordExit(0);
  EXPECT_EQ(blank.stderrLines, Lines{});
  RunState unfinished;
  unfinished.appendErrorText("packet corrupt");
  unfinished.recordExit(0);
  EXPECT_EQ(unfinished.stderrLines, Lines{"packet corrupt"});
  EXPECT_EQ(unfinished.corruptPacketCount, 0);
}

TEST(ManagedFFmpegProcessTests, OutputWithoutLineEndsStaysBounded) {
  RunState state;
  const std::string piece(1000, 'x');
  // A million bytes arrive without a line end, and the unfinished line must stop growing at
  // exactly the limit.
  for (int i = 0; i < 1000; ++i) state.appendErrorText(piece);
  EXPECT_EQ(state.partialLine.size(), RunState::maximumLineBytes);
  // A cut never splits a character: "é" is two bytes and the limit is even, so one is left over.
  RunState accented;
  // The single "x" makes the length odd at each character boundary, 1 + 2n. An even limit
  // therefore cannot be filled exactly, and the size ends one below it; that also shows that the
  // start of the line is what is kept.
  accented.appendErrorText("x");
  for (int i = 0; i < 10000; ++i) accented.appendErrorText("\xC3\xA9");
  EXPECT_EQ(accented.partialLine.size(), RunState::maximumLineBytes - 1);
  accented.appendErrorText("\n");
  ASSERT_EQ(accented.stderrLines.size(), 1u);
  // The last byte is the second half of "é", so the final character is whole.
  EXPECT_EQ(accented.stderrLines[0].back(), '\xA9');
}

TEST(ManagedFFmpegProcessTests, CapturesProgressAndCorruptReportsOfAFakeFFmpeg) {
  test::TemporaryDirectory folder;
  // The doubled backslashes leave the escapes for the shell's printf to turn into carriage returns
  // and line feeds. The line on standard output is there to show that it does not end up among the
  // error lines.
  const platform::Url tool = writeTool(folder,
                                       "printf 'frame=1 fps=0\\rframe=2 fps=25\\r' >&2\n"
                                       "printf '[h264 @ 0x5] Invalid NAL unit size (99 > 7).\\n' >&2\n"
                                       "printf '[mpegts @ 0x6] Packet corrupt (stream = 0, dts = 1).\\n' >&2\n"
                                       "printf '\\n  \\n' >&2\n"
                                       "echo 'on standard output'\n"
                                       "exit 0");
  ManagedFFmpegProcess process(tool, {});
  // Before start there is no child, which shows as the identifier -1.
  EXPECT_EQ(process.processIdentifier(), -1);
  EXPECT_FALSE(process.isRunning());
  process.start();
  ASSERT_TRUE(process.waitForExit(10));
  const RunState state = process.runState();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(state.stderrLines, (Lines{"frame=1 fps=0", "frame=2 fps=25", "[h264 @ 0x5] Invalid NAL unit size (99 > 7).",
                                      "[mpegts @ 0x6] Packet corrupt (stream = 0, dts = 1)."}));
  EXPECT_EQ(state.corruptPacketCount, 2);
  EXPECT_TRUE(state.terminated);
  EXPECT_EQ(state.exitCode, 0);
  EXPECT_FALSE(process.isRunning());
}

// A pass seen as ended shows everything it wrote: the exit is not reported before the error output is
// read to its end (the failure text of a pass that fails at once is what the bridge classifies).
TEST(ManagedFFmpegProcessTests, APassIsRunningUntilItsErrorOutputIsReadToTheEnd) {
  test::TemporaryDirectory folder;
  const platform::Url tool =
      writeTool(folder,
                "i=0; while [ $i -lt 400 ]; do echo \"line $i of the error output\" >&2; i=$((i+1)); done\n"
                "echo '[in#0] Invalid data found when processing input' >&2\nexit 1");
  // A race between the exit and the last read shows up only now and then, so the same run is
  // repeated twenty times.
  for (int round = 0; round < 20; ++round) {
    ManagedFFmpegProcess process(tool, {});
    process.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This loop spins without a sleep on purpose: the state has to be read right after isRunning
    // turns false. A pause would give a late reader time to finish and hide an exit reported too
    // early.
    while (process.isRunning() && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_FALSE(process.isRunning());
    const Lines lines = process.stderrLines();
    ASSERT_FALSE(lines.empty()) << "round " << round;
    EXPECT_EQ(lines.back(), "[in#0] Invalid data found when processing input") << "round " << round;
    EXPECT_EQ(process.exitCode(), 1) << "round " << round;
  }
}

TEST(ManagedFFmpegProcessTests, TwoHundredLinesLeaveTheNewestEightyAndThePartialLastLine) {
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder,
                                       "i=1\n"
                                       "while [ $i -le 200 ]; do printf 'frame=%d\\r' $i >&2; i=$((i+1)); done\n"
                                       "printf 'Conversion failed!' >&2\n"
                                       "exit 3");
  ManagedFFmpegProcess process(tool, {});
  process.start();
  ASSERT_TRUE(process.waitForExit(10));
  Lines expected = numberedLines("frame=", 121, 200);
  expected.push_back("Conversion failed!");
  EXPECT_EQ(process.stderrLines(), expected);
  EXPECT_EQ(process.exitCode(), 3);
}

TEST(ManagedFFmpegProcessTests, APartialLineWaitsForItsLineEnd) {
  test::TemporaryDirectory folder;
  // The script stops at two points until these files exist, which lets the test look at the state
  // between its writes.
  const std::string go = folder.file("go");
  const std::string done = folder.file("done");
  const platform::Url tool = writeTool(folder,
                                       "printf 'frame=1\\rframe=2' >&2\n"
                                       "while [ ! -e '" +
                                           go +
                                           "' ]; do sleep 0.02; done\n"
                                           "printf '\\r' >&2\n"
                                           "while [ ! -e '" +
                                           done +
                                           "' ]; do sleep 0.02; done\n"
                                           "exit 0");
  ManagedFFmpegProcess process(tool, {});
  process.start();
  // Once "frame=2" is seen as the unfinished rest, the carriage return before it has been handled,
  // so "frame=1" must already be a full line.
  ASSERT_TRUE(eventually([&] { return process.runState().partialLine == "frame=2"; }));
  EXPECT_EQ(process.stderrLines(), Lines{"frame=1"});
  EXPECT_TRUE(process.isRunning());
  EXPECT_FALSE(process.isTerminated());

  folder.write("go", "");
  ASSERT_TRUE(eventually([&] { return process.stderrLines().size() == 2; }));
  EXPECT_EQ(process.runState().partialLine, "");
  // The script is still waiting for the second file, so "frame=2" became a line through its
  // carriage return and not through the exit.
  EXPECT_TRUE(process.isRunning());

  folder.write("done", "");
  ASSERT_TRUE(process.waitForExit(10));
  EXPECT_EQ(process.stderrLines(), (Lines{"frame=1", "frame=2"}));
  EXPECT_EQ(process.exitCode(), 0);
}

TEST(ManagedFFmpegProcessTests, ChunksDecodeAsUTF8OrISOLatin1AndASplitCharacterIsJoined) {
  test::TemporaryDirectory folder;
  // The first line is UTF-8, with octal 303 251 for "é". The second uses the single byte 351,
  // which is "é" in ISO Latin-1 but not valid UTF-8 before a "t". The third splits "ï" (303 257)
  // over two writes. The sleeps make it likely that the pieces arrive as separate chunks; in one
  // chunk the split would not be exercised.
  const platform::Url tool = writeTool(folder,
                                       "printf 'caf\\303\\251\\n' >&2\n"
                                       "sleep 0.1\n"
                                       "printf '\\351t\\351\\n' >&2\n"
                                       "sleep 0.1\n"
                                       "printf 'na\\303' >&2\n"
                                       "sleep 0.1\n"
                                       "printf '\\257ve\\n' >&2");
  ManagedFFmpegProcess process(tool, {});
  process.start();
  ASSERT_TRUE(process.waitForExit(10));
  EXPECT_EQ(process.stderrLines(), (Lines{"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9", "na\xC3\xAFve"}));
}

TEST(ManagedFFmpegProcessTests, PassesTheArgumentsAsGivenWithStandardInputAtEndOfFile) {
  test::TemporaryDirectory folder;
  // The cat returns only when standard input is at its end. With an open input the script would
  // hang there, and "input ended" would never be printed.
  const platform::Url tool = writeTool(folder,
                                       "for a in \"$@\"; do printf '<%s>\\n' \"$a\" >&2; done\n"
                                       "cat\n"
                                       "echo 'input ended' >&2");
  // A shell in between would split the second argument, expand the third to file names and replace
  // the fourth with a folder.
  ManagedFFmpegProcess process(tool, {"-i", "a b.mkv", "*", "$HOME"});
  process.start();
  ASSERT_TRUE(process.waitForExit(10));
  EXPECT_EQ(process.stderrLines(), (Lines{"<-i>", "<a b.mkv>", "<*>", "<$HOME>", "input ended"}));
}

TEST(ManagedFFmpegProcessTests, TerminateAfterTheExitChangesNothing) {
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder, "echo 'packet corrupt' >&2; exit 4");
  ManagedFFmpegProcess process(tool, {});
  process.start();
  ASSERT_TRUE(process.waitForExit(10));
  // Held by value, so the later calls cannot change what the comparison starts from.
  const RunState before = process.runState();
  process.terminate();
  process.terminate();
  const RunState after = process.runState();
  EXPECT_EQ(after.stderrLines, before.stderrLines);
  EXPECT_EQ(after.corruptPacketCount, 1);
  EXPECT_TRUE(after.terminated);
  // The recorded code stays 4 and is not replaced by the number of a signal.
  EXPECT_EQ(after.exitCode, 4);
}

TEST(ManagedFFmpegProcessTests, TerminateStopsARunningPassAndItsExitIsRecordedLater) {
  test::TemporaryDirectory folder;
  // The sleeps are short because a sleep command inherits the error output. A long one could hold
  // it open after the shell has died and delay the reported exit.
  const platform::Url tool = writeTool(folder, "echo started >&2\nwhile :; do sleep 0.05; done");
  ManagedFFmpegProcess process(tool, {});
  process.start();
  // Waiting for the first line makes sure the script is running when the signal is sent.
  ASSERT_TRUE(eventually([&] { return process.stderrLines() == Lines{"started"}; }));
  EXPECT_TRUE(process.isRunning());
  process.terminate();
  // The flag answers as soon as terminate was called; the exit code is read after the wait.
  EXPECT_TRUE(process.isTerminated());
  ASSERT_TRUE(process.waitForExit(10));
  // For a child ended by a signal the exit code is the signal's number.
  EXPECT_EQ(process.exitCode(), SIGTERM);
  EXPECT_EQ(process.stderrLines(), Lines{"started"});
  EXPECT_FALSE(process.isRunning());
}

TEST(ManagedFFmpegProcessTests, APassThatIgnoresTerminateIsKilledAfterTheGrace) {
  EXPECT_EQ(ManagedFFmpegProcess::defaultKillGraceSeconds, 5.0);
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder, "trap '' TERM\necho ready >&2\nwhile :; do sleep 0.05; done");
  // The third argument is the time in seconds between the request to stop and the kill, shortened
  // here to keep the test quick.
  ManagedFFmpegProcess process(tool, {}, 0.3);
  process.start();
  // "ready" is printed after the trap is set. A signal sent earlier would end the script with
  // SIGTERM and never reach the kill.
  ASSERT_TRUE(eventually([&] { return process.stderrLines() == Lines{"ready"}; }));
  // The second request must not cancel the kill that the first one has scheduled.
  process.terminate();
  process.terminate();
  ASSERT_TRUE(process.waitForExit(10));
  EXPECT_EQ(process.exitCode(), SIGKILL);
}

TEST(ManagedFFmpegProcessTests, AReleasedPassIsEndedAndReapedWithoutAZombie) {
  test::TemporaryDirectory folder;
  // One script stops when asked; the other ignores it and has to be killed. The second grace is
  // short so that the kill falls well within the ten seconds of eventually.
  const struct {
    const char* body;
    double grace;
  } rows[] = {
      {"echo ready >&2\nwhile :; do sleep 0.05; done", 5.0},
      {"trap '' TERM\necho ready >&2\nwhile :; do sleep 0.05; done", 0.3},
  };
  for (const auto& row : rows) {
    const platform::Url tool = writeTool(folder, row.body);
    pid_t pid = -1;
    {
      // The object goes out of scope at the end of this block while its script still loops, so its
      // release has to end the child. The pid is copied out beforehand because the object is gone
      // when it is checked.
      ManagedFFmpegProcess process(tool, {}, row.grace);
      process.start();
      pid = process.processIdentifier();
      ASSERT_TRUE(eventually([&] { return process.stderrLines() == Lines{"ready"}; }));
    }
    // A pid of 0 or -1 would make kill address a group of processes instead of this child.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return isGone(pid); })) << row.body;
  }
}

TEST(ManagedFFmpegProcessTests, APassThatEndsAfterItsWrapperIsReapedToo) {
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder, "exit 0");
  pid_t pid = -1;
  {
    // Nothing waits for the exit here, so the child may end before or after its object is
    // destroyed. It has to be reaped in both orders.
    ManagedFFmpegProcess process(tool, {});
    process.start();
    pid = process.processIdentifier();
  }
  EXPECT_TRUE(eventually([&] { return isGone(pid); }));
}

TEST(ManagedFFmpegProcessTests, LaunchFailuresAreThrownAsTheyCome) {
  test::TemporaryDirectory folder;
  ManagedFFmpegProcess missing(platform::Url::fileURL(folder.file("no-ffmpeg")), {});
  try {
    missing.start();
    FAIL() << "started a missing tool";
  } catch (const platform::ProcessLaunchError& error) {
    EXPECT_EQ(error.errorNumber(), ENOENT);
    EXPECT_EQ(error.path(), folder.file("no-ffmpeg"));
  }
  // A failed start leaves neither a running state nor an exit code, and terminate may still be
  // called on the object.
  EXPECT_FALSE(missing.isRunning());
  EXPECT_FALSE(missing.exitCode());
  missing.terminate();
  EXPECT_TRUE(missing.isTerminated());

  // An address that is not a file fails with the same type of error as a missing tool.
  ManagedFFmpegProcess remote(*platform::Url::parse("https://example.invalid/ffmpeg"), {});
  EXPECT_THROW(remote.start(), platform::ProcessLaunchError);

  const platform::Url tool = writeTool(folder, "exit 0");
  ManagedFFmpegProcess twice(tool, {});
  twice.start();
  // An object runs one pass only; the refused second start leaves the first one to finish
  // normally.
  EXPECT_THROW(twice.start(), std::logic_error);
  EXPECT_TRUE(twice.waitForExit(10));
}

TEST(ManagedFFmpegProcessTests, StartAfterTerminateLaunchesNothing) {
  test::TemporaryDirectory folder;
  const std::string marker = folder.file("ran");
  const platform::Url tool = writeTool(folder, "touch '" + marker + "'");
  ManagedFFmpegProcess process(tool, {});
  // Stopping before the start is remembered, and start then returns without launching and without
  // throwing.
  process.terminate();
  process.start();
  EXPECT_EQ(process.processIdentifier(), -1);
  EXPECT_FALSE(process.isRunning());
  EXPECT_TRUE(process.isTerminated());
  // No exit will be recorded for a pass that never ran, so the wait reports false.
  EXPECT_FALSE(process.waitForExit(0));
  EXPECT_TRUE(test::readFileOrEmpty(marker).empty());
  struct stat info {};
  // The script's touch would create an empty file, which reads the same as a missing one. Asking
  // for the file's status tells the two apart.
  EXPECT_NE(::stat(marker.c_str(), &info), 0);
}

}  // namespace
}  // namespace strevio
