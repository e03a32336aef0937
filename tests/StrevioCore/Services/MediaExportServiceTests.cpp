/*
 * Runs the MediaExportService exports on small clips made with ffmpeg and reads the results back
 * with ffprobe, giflib and cairo. The media function makes the clips once, and a test skips when
 * its clip could not be made. Many tests put an older file at the output first: a good export must
 * replace it, and a failed one must leave it without a temporary beside it. RefusedPassthrough
 * swaps a step of the service itself, so it must live only around calls meant to reach the ffmpeg
 * fallback.
 */
#include "StrevioCore/Services/MediaExportService.h"

#include <cairo.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaFrameGenerator.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "StrevioCore/Services/MediaExportContactSheetLayout.h"
#include "tests/Support/FullFolder.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::TemporaryDirectory;
namespace Service = MediaExportService;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The service returns addresses, which have no empty value, so the result travels in an optional.
template <typename T>
asio::awaitable<void> storeResult(asio::awaitable<T> work, std::optional<T>& result) {
  result.emplace(co_await std::move(work));
}

// Runs one coroutine to its end on a private context, so a test can call the asynchronous exports
// like plain functions. An exception inside the coroutine reaches the completion handler and is
// thrown again from here.
template <typename T>
T await(asio::awaitable<T> work) {
  asio::io_context context;
  std::optional<T> result;
  std::exception_ptr error;
  asio::co_spawn(context, storeResult(std::move(work), result), [&error](std::exception_ptr e) { error = e; });
  // Returns when no work is left, so by then either the result or the error has been set.
  context.run();
  // Has to come before the result is read: after a failure the optional is still empty.
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

platform::Url fileURL(const std::string& path) { return platform::Url::fileURL(path); }

// Media made once for this file's tests: a 10 s clip with a keyframe every second and sound, and a
// 3 s picture of one flat colour.
struct ExportMedia {
  // The clips lie in this folder, so it has to live as long as their paths are used. Holding it by
  // pointer lets the struct move without moving the folder object.
  std::unique_ptr<TemporaryDirectory> folder = std::make_unique<TemporaryDirectory>();
  // Empty when ffmpeg is missing or failed, which the tests turn into a skip.
  std::optional<std::string> tenSeconds;
  std::optional<std::string> flatColour;
  std::optional<std::string> tooShort;
};

const ExportMedia& media() {
  // A static local is set up once, on the first call; later tests share the same files and must
  // not write to them.
  static const ExportMedia made = [] {
    ExportMedia m;
    // At 25 frames per second, a group of 25 frames puts a keyframe at each full second.
    const std::vector<std::string> h264 = {"-c:v",     "libx264", "-preset", "ultrafast",
                                           "-pix_fmt", "yuv420p", "-g",      "25"};
    std::string ten = m.folder->file("ten-seconds.mp4");
    std::vector<std::string> tenArguments = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                             "-t", "10"};
    tenArguments.insert(tenArguments.end(), h264.begin(), h264.end());
    tenArguments.insert(tenArguments.end(), {"-c:a", "aac", "-shortest", ten});
    if (test::runFFmpeg(tenArguments)) m.tenSeconds = ten;
    std::string flat = m.folder->file("flat.mp4");
    std::vector<std::string> flatArguments = {"-f", "lavfi", "-i", "color=c=0x3070D0:size=640x360:rate=25", "-t", "3"};
    flatArguments.insert(flatArguments.end(), h264.begin(), h264.end());
    flatArguments.push_back(flat);
    if (test::runFFmpeg(flatArguments)) m.flatColour = flat;
    std::string brief = m.folder->file("brief.mp4");
    // Three frames at 25 per second, which is too short for a storyboard.
    std::vector<std::string> briefArguments = {"-f", "lavfi", "-i", "color=c=red:size=64x64:rate=25", "-t", "0.12"};
    briefArguments.insert(briefArguments.end(), h264.begin(), h264.end());
    briefArguments.push_back(brief);
    if (test::runFFmpeg(briefArguments)) m.tooShort = brief;
    return m;
  }();
  return made;
}

// The skip returns from the function it stands in, so this belongs directly in a test body. It
// expands to two statements, the second of which declares the variable, so it cannot be the body
// of an if without braces.
#define MEDIA_OR_SKIP(variable, member)                                               \
  if (!media().member) GTEST_SKIP() << "ffmpeg is missing or cannot make this media"; \
  const std::string variable = *media().member

std::vector<std::string> folderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // The system lists entries in no fixed order, and the tests compare with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ffprobe(const std::vector<std::string>& arguments) {
  std::optional<std::string> program = test::findProgram("ffprobe");
  // An empty answer stands for a missing ffprobe as well as for a run that printed nothing.
  if (!program) return "";
  return test::runProgram(*program, arguments).out;
}

// The MD5 of every video packet, as ffmpeg copies them out without decoding.
std::vector<std::string> videoPacketHashes(const std::string& path) {
  std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  std::vector<std::string> hashes;
  if (!ffmpeg) return hashes;
  std::istringstream lines(
      test::runProgram(*ffmpeg, {"-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-"}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The hash is the last column of a line and follows the last space; header lines start with
    // "#" and were skipped above.
    hashes.push_back(line.substr(line.rfind(' ') + 1));
  }
  return hashes;
}

// Turns the passthrough step into one that always refuses, for the life of the object.
struct RefusedPassthrough {
  // Lets a test prove that the first step was tried before the fallback ran.
  int calls = 0;
  RefusedPassthrough() {
    // The replacement points back at this object, so the object must stay where it is until the
    // destructor puts the normal step back.
    Service::replaceClipPassthrough([this](const std::string&, const std::string&, double, double) {
      calls += 1;
      throw std::runtime_error("refused");
    });
  }
  ~RefusedPassthrough() { Service::replaceClipPassthrough(std::nullopt); }
};

std::string writeScript(const TemporaryDirectory& folder, const std::string& name, const std::string& body) {
  std::string path = folder.write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// Gives back the export error, or nothing when the operation succeeds. Exceptions of other types
// are not caught and fail the test, so an error of the wrong kind cannot pass for a success.
template <typename F>
std::optional<MediaExportError> exportError(F&& operation) {
  try {
    operation();
  } catch (const MediaExportError& error) {
    return error;
  }
  return std::nullopt;
}

// ---- Lossless clip ----

TEST(MediaExportService, ALosslessClipCopiesThePacketsOfItsRange) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory out;
  const std::string output = out.file("clip.mp4");
  out.write("clip.mp4", "an older clip");
  platform::Url result = await(Service::exportLosslessClip(fileURL(source), 3, 6, fileURL(output), std::nullopt));
  EXPECT_EQ(result, fileURL(output));
  std::optional<double> duration = test::ffprobeDuration(output);
  ASSERT_TRUE(duration);
  // Copied packets cannot be cut between keyframes, so the length may be off by up to a second.
  EXPECT_NEAR(*duration, 3, 1.05);  // from the keyframe at or before the start: one GOP at most
  std::vector<std::string> sourceHashes = videoPacketHashes(source);
  std::vector<std::string> clipHashes = videoPacketHashes(output);
  // Three seconds hold about 75 pictures; 70 leaves room for a few at the edges.
  ASSERT_GE(clipHashes.size(), 70u);
  std::set<std::string> known(sourceHashes.begin(), sourceHashes.end());
  // Finding each hash in the source shows that the pictures were copied and not encoded again.
  for (const std::string& hash : clipHashes) EXPECT_TRUE(known.count(hash)) << "a packet that is not the source's";
  EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"clip.mp4"});
}

// The source does not exist, yet the error must be about the range. That fixes the order: the
// range is checked before the source is opened or the output replaced.
TEST(MediaExportService, InvalidRangesTouchNothing) {
  TemporaryDirectory out;
  const std::string output = out.write("clip.mp4", "keep me");
  struct Case {
    double start, end;
  };
  const Case cases[] = {{5.0, 5.05}, {5.0, 5.1}, {6, 2}, {kNaN, 4}, {1, kInfinity}, {-kInfinity, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " ... " + std::to_string(c.end));
    auto clip = exportError([&] {
      Service::exportLosslessClipNow(fileURL("/nowhere.mp4"), c.start, c.end, fileURL(output), std::nullopt);
    });
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->errorCase(), MediaExportError::Case::invalidRange);
    auto gif = exportError(
        [&] { Service::exportAnimatedGIFNow(fileURL("/nowhere.mp4"), c.start, c.end, fileURL(output), 10, 100); });
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->errorCase(), MediaExportError::Case::invalidRange);
    EXPECT_EQ(test::readFileOrEmpty(output), "keep me");
  }
}

TEST(MediaExportService, FfmpegArgumentsFormatTimesWithThreeDecimals) {
  struct Case {
    double start, end;
    std::string ss, t;
  };
  // A negative start becomes 0 and the length is counted from there, so -3 to 4 gives 4.000. For
  // 1.23456 to 2.5 the length 1.26544 is written as 1.265.
  const Case cases[] = {{-3, 4, "0.000", "4.000"}, {1.23456, 2.5, "1.235", "1.265"}, {10, 70.0004, "10.000", "60.000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ss);
    // The path with a space has to stay one argument, with no quotes added.
    EXPECT_EQ(
        Service::ffmpegClipArguments("/media/in put.mkv", c.start, c.end, "/out/clip.mp4"),
        (std::vector<std::string>{"-hide_banner", "-v", "error", "-y", "-ss", c.ss, "-t", c.t, "-i",
                                  "/media/in put.mkv", "-c", "copy", "-movflags", "+faststart", "/out/clip.mp4"}));
  }
}

TEST(MediaExportService, TheFallbackRunsFfmpegWhenPassthroughIsRefused) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory tools;
  TemporaryDirectory out;
  const std::string recorded = tools.file("arguments.txt");
  // The stub writes its arguments to a file, one per line, then puts a short text at its last
  // argument, where ffmpeg expects the output path.
  const std::string stub = writeScript(tools, "ffmpeg",
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + recorded +
                                           "'\n"
                                           "for a in \"$@\"; do last=$a; done\n"
                                           "printf 'stub clip' > \"$last\"\n");
  const std::string output = out.write("clip.mp4", "an older clip");
  RefusedPassthrough refused;
  platform::Url result = Service::exportLosslessClipNow(fileURL(source), -3, 4, fileURL(output), fileURL(stub));
  EXPECT_EQ(result, fileURL(output));
  // The passthrough was tried once before ffmpeg was used.
  EXPECT_EQ(refused.calls, 1);
  EXPECT_EQ(test::readFileOrEmpty(output), "stub clip");
  std::vector<std::string> arguments;
  std::istringstream lines(test::readFileOrEmpty(recorded));
  for (std::string line; std::getline(lines, line);) arguments.push_back(line);
  // Fourteen fixed arguments and the path ffmpeg writes to; that path is checked apart because its
  // name is not known beforehand.
  ASSERT_EQ(arguments.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.end() - 1),
            (std::vector<std::string>{"-hide_banner", "-v", "error", "-y", "-ss", "0.000", "-t", "4.000", "-i", source,
                                      "-c", "copy", "-movflags", "+faststart"}));
  // ffmpeg writes beside the output, with its extension, and the whole file is renamed over it.
  const std::string written = arguments.back();
  EXPECT_EQ(written.substr(0, out.path().size() + 1), out.path() + "/");
  EXPECT_EQ(written.substr(written.size() - 4), ".mp4");
  // After the rename nothing is left under the temporary name.
  EXPECT_FALSE(platform::FileIO::exists(written));
  EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"clip.mp4"});
}

TEST(MediaExportService, TheFallbackWithRealFfmpegMakesThePlayableClip) {
  MEDIA_OR_SKIP(source, tenSeconds);
  std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg";
  TemporaryDirectory out;
  const std::string output = out.file("clip.mp4");
  RefusedPassthrough refused;
  // The same route as with the stub, now with a real ffmpeg, so the arguments are proved to make a
  // file ffprobe can read.
  Service::exportLosslessClipNow(fileURL(source), 2, 5, fileURL(output), fileURL(*ffmpeg));
  std::optional<double> duration = test::ffprobeDuration(output);
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, 3, 1.05);
}

TEST(MediaExportService, AFailingFallbackReportsTheEndOfFfmpegsErrorOutputAndKeepsTheEarlierFile) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory tools;
  struct Case {
    std::string name;
    std::string body;
    std::string message;
  };
  // The first stub exits with 0 but writes no file, which must count as a failure. The second
  // leaves half a file, which must not replace the earlier one. In the third, the empty line after
  // the cause stays at the end of the message.
  const Case cases[] = {
      {"silent success", "echo 'wrote nothing' >&2\nexit 0\n", "wrote nothing\n"},
      {"failure", "for a in \"$@\"; do last=$a; done\nprintf half > \"$last\"\necho 'Invalid data' >&2\nexit 1\n",
       "Invalid data\n"},
      // Sixty lines of set-up and progress before the cause: only the last four lines are kept.
      {"a long error output",
       "i=0; while [ $i -lt 60 ]; do echo \"  configuration line $i\" >&2; i=$((i+1)); done\n"
       "echo 'clip.mp4: No space left on device' >&2\necho >&2\nexit 1\n",
       "  configuration line 57\n  configuration line 58\n  configuration line 59\n"
       "clip.mp4: No space left on device\n\n"},
  };
  // One refusal covers all the rows, so each of them reaches the stub.
  RefusedPassthrough refused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory out;
    const std::string output = out.write("clip.mov", "an older clip");
    // The reference points into the array, so the subtraction gives the row's index and each row
    // gets a script of its own.
    const std::string stub = writeScript(tools, "ffmpeg-" + std::to_string(&c - cases), c.body);
    auto error =
        exportError([&] { Service::exportLosslessClipNow(fileURL(source), 1, 3, fileURL(output), fileURL(stub)); });
    ASSERT_TRUE(error);
    // Compares the message too, so the tool's text has to arrive unchanged.
    EXPECT_EQ(*error, MediaExportError::exportFailed(c.message));
    EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"clip.mov"});
    EXPECT_EQ(test::readFileOrEmpty(output), "an older clip");
  }
}

TEST(MediaExportService, WithoutFfmpegOrALocalSourceTheClipIsUnavailable) {
  MEDIA_OR_SKIP(source, tenSeconds);
  std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  TemporaryDirectory out;
  const std::string output = out.file("clip.mp4");
  {
    // The refusal ends with this block; the remote source below meets the normal passthrough.
    RefusedPassthrough refused;
    out.write("clip.mp4", "older");
    // With the passthrough refused and no ffmpeg given, no way to make the clip is left.
    auto error =
        exportError([&] { Service::exportLosslessClipNow(fileURL(source), 1, 3, fileURL(output), std::nullopt); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), MediaExportError::Case::exportUnavailable);
    EXPECT_EQ(test::readFileOrEmpty(output), "older");  // nothing replaced it
  }
  // A remote source is never handed to ffmpeg, and the media layer reads files only.
  out.write("clip.mp4", "older");
  auto remote = exportError([&] {
    // ffmpeg is passed along when it is found, so the refusal comes from the remote address and
    // not from a missing tool.
    Service::exportLosslessClipNow(*platform::Url::parse("http://127.0.0.1:9/clip.mp4"), 1, 3, fileURL(output),
                                   ffmpeg ? std::optional(fileURL(*ffmpeg)) : std::nullopt);
  });
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->errorCase(), MediaExportError::Case::exportUnavailable);
  EXPECT_EQ(test::readFileOrEmpty(output), "older");
}

TEST(MediaExportService, AnFfmpegThatCannotStartPassesItsErrorThrough) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory out;
  RefusedPassthrough refused;
  // The launch error keeps its own type here and is not turned into a MediaExportError.
  EXPECT_THROW(Service::exportLosslessClipNow(fileURL(source), 1, 3, fileURL(out.file("clip.mp4")),
                                              fileURL(out.file("no-such-ffmpeg"))),
               platform::ProcessLaunchError);
}

// The four exports of the source to the output, with small valid ranges.
std::vector<std::function<void()>> everyExport(const platform::Url& source, const platform::Url& output) {
  // The lambdas copy both addresses, because they run after this function has returned and its
  // reference parameters may be gone.
  return {
      [=] { Service::exportLosslessClipNow(source, 1, 3, output, std::nullopt); },
      [=] { Service::extractAudioM4ANow(source, output, std::nullopt); },
      [=] { Service::exportAnimatedGIFNow(source, 1, 2, output, 4, 64); },
      [=] { Service::exportContactSheetPNGNow(source, "t", 2, 2, output); },
  };
}

TEST(MediaExportService, AnOutputAddressThatIsNoFileIsRefusedBeforeAnythingIsTouched) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory out;
  // The address's path names a local file that must survive.
  const std::string bystander = out.write("bystander.mp4", "keep me");
  // An export that took only the path out of this address would overwrite the bystander.
  const platform::Url remote = *platform::Url::parse("http://127.0.0.1:9" + bystander);
  const MediaExportError refused = MediaExportError::exportFailed("The output address is not a file address.");
  for (const auto& operation : everyExport(fileURL(source), remote)) {
    auto error = exportError(operation);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, refused);
    EXPECT_EQ(test::readFileOrEmpty(bystander), "keep me");
  }
}

// ---- The user's files ----

std::string fileDigest(const std::string& path) {
  // Size and hash together keep failure messages short where the whole film would be printed. The
  // digests are only compared within one run, as std::hash need not give the same values in
  // another.
  const std::string bytes = test::readFileOrEmpty(path);
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

TEST(MediaExportService, AnOutputThatIsTheSourceIsRefusedAndTheSourceStaysWhole) {
  MEDIA_OR_SKIP(made, tenSeconds);
  TemporaryDirectory out;
  // A copy, so that a failure here cannot damage the clip the other tests share.
  const std::string source = out.write("film.mp4", test::readFileOrEmpty(made));
  const std::string digest = fileDigest(source);
  const std::string hardLink = out.file("hard-link.mp4");
  const std::string symbolicLink = out.file("symbolic-link.mp4");
  ASSERT_EQ(::link(source.c_str(), hardLink.c_str()), 0);
  ASSERT_EQ(::symlink(source.c_str(), symbolicLink.c_str()), 0);
  std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  // Four ways to name one file. The hard link has a different path with nothing in it to resolve,
  // so comparing paths is not enough to find the match; the files themselves have to be compared.
  for (const std::string& output : {source, out.path() + "/./film.mp4", hardLink, symbolicLink}) {
    SCOPED_TRACE(output);
    const platform::Url target = fileURL(output);
    std::vector<std::function<void()>> operations = everyExport(fileURL(source), target);
    // A fifth operation takes the fallback route. The refusal is made inside the lambda, so it
    // does not affect the other four.
    operations.push_back([&] {
      RefusedPassthrough refused;
      Service::exportLosslessClipNow(fileURL(source), 1, 3, target,
                                     ffmpeg ? std::optional(fileURL(*ffmpeg)) : std::nullopt);
    });
    for (const auto& operation : operations) {
      auto error = exportError(operation);
      ASSERT_TRUE(error);
      // The message quotes the output as it was given, not the path it leads to.
      EXPECT_EQ(*error, MediaExportError::exportFailed("The output '" + output +
                                                       "' is the source file; choose another output."));
      // Checked after each operation, so a damaged source is traced to the export that did it.
      EXPECT_EQ(fileDigest(source), digest);
    }
  }
  // Both links are still there and no temporary file has been added.
  EXPECT_EQ(folderEntries(out.path()), (std::vector<std::string>{"film.mp4", "hard-link.mp4", "symbolic-link.mp4"}));
}

TEST(MediaExportService, OnAFullDiskEveryExportKeepsTheEarlierFileAndNamesTheCause) {
  MEDIA_OR_SKIP(source, tenSeconds);
  std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  struct Case {
    std::string name;
    std::string file;
    std::function<void(const platform::Url& output)> run;
  };
  // Each export gets a range large enough for its result to outgrow the space that is left.
  const Case cases[] = {
      {"clip", "clip.mp4",
       [&](const platform::Url& o) { Service::exportLosslessClipNow(fileURL(source), 1, 6, o, std::nullopt); }},
      {"audio", "sound.m4a",
       [&](const platform::Url& o) { Service::extractAudioM4ANow(fileURL(source), o, std::nullopt); }},
      {"gif", "loop.gif",
       [&](const platform::Url& o) { Service::exportAnimatedGIFNow(fileURL(source), 0, 4, o, 15, 320); }},
  };
  // The first callback puts the earlier files in place while there is room, and the second runs
  // the exports once the folder is full. A returned text says why such a folder could not be had,
  // and the test then skips.
  std::optional<std::string> unavailable = test::runInFullFolder(
      [&](const std::string& folder) {
        for (const Case& c : cases)
          platform::FileIO::writeFileAtomically(folder + "/" + c.file, "the earlier " + c.name);
      },
      [&](const std::string& folder) {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name);
          const std::string output = folder + "/" + c.file;
          auto error = exportError([&] { c.run(fileURL(output)); });
          ASSERT_TRUE(error);
          // The message names the output the user chose and the system's reason.
          EXPECT_EQ(*error,
                    MediaExportError::exportFailed("Could not write '" + output + "': No space left on device"));
          EXPECT_EQ(test::readFileOrEmpty(output), "the earlier " + c.name);
        }
        if (ffmpeg) {
          // ffmpeg meets the same full disk; its last lines say so, and the earlier file stays.
          RefusedPassthrough refused;
          const std::string output = folder + "/clip.mp4";
          auto error = exportError(
              [&] { Service::exportLosslessClipNow(fileURL(source), 1, 6, fileURL(output), fileURL(*ffmpeg)); });
          ASSERT_TRUE(error);
          EXPECT_EQ(error->errorCase(), MediaExportError::Case::exportFailed);
          const std::string text = error->message();
          // The exact words around the cause are ffmpeg's own, so only the cause is looked for.
          EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
          EXPECT_EQ(text.find("Stream mapping"), std::string::npos) << "only the errors are wanted: " << text;
          // Fewer than five line ends: the message holds the tail of the output and not the whole
          // of it.
          EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 5) << text;
          EXPECT_EQ(test::readFileOrEmpty(output), "the earlier clip");
        }
        // The entry "filler" comes from the full folder itself; the other three are the earlier
        // files.
        std::vector<std::string> expected = {"clip.mp4", "filler", "loop.gif", "sound.m4a"};
        EXPECT_EQ(folderEntries(folder), expected);  // no temporary left behind
      });
  if (unavailable) GTEST_SKIP() << *unavailable;
}

// ---- Audio ----

std::string audioCodec(const std::string& path) {
  // These options make ffprobe print the bare codec name. The line end after it is removed below
  // so that it can be compared directly.
  std::string codec = ffprobe({"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name", "-of",
                               "default=noprint_wrappers=1:nokey=1", path});
  while (!codec.empty() && (codec.back() == '\n' || codec.back() == '\r')) codec.pop_back();
  return codec;
}

TEST(MediaExportService, AudioBecomesAnAACFileWholeOrOverItsRange) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory out;
  struct Case {
    std::string name;
    std::optional<std::pair<double, double>> range;
    double duration;
  };
  // Unlike the clip and the GIF, audio does not refuse a bad range: too short or reversed, it is
  // ignored and the whole 10 s are exported. A start of -4 counts from 0, so ending at 1.5 gives
  // 1.5 s.
  const Case cases[] = {
      {"whole", std::nullopt, 10},
      {"a range", std::pair{2.0, 5.0}, 3},
      {"a negative start", std::pair{-4.0, 1.5}, 1.5},
      {"a range too short is ignored", std::pair{5.0, 5.05}, 10},
      {"a reversed range is ignored", std::pair{6.0, 2.0}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = out.write("sound.m4a", "older");
    platform::Url result = await(Service::extractAudioM4A(fileURL(source), fileURL(output), c.range));
    EXPECT_EQ(result, fileURL(output));
    EXPECT_EQ(audioCodec(output), "aac");
    std::optional<double> duration = test::ffprobeDuration(output);
    ASSERT_TRUE(duration);
    // AAC stores sound in blocks of 1024 samples, about 21 ms at 48 kHz, so the length cannot
    // match exactly.
    EXPECT_NEAR(*duration, c.duration, 0.1);
    EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"sound.m4a"});
  }
}

TEST(MediaExportService, AudioOfASourceWithoutSoundIsUnavailableAndTheEarlierOutputStays) {
  MEDIA_OR_SKIP(source, flatColour);
  TemporaryDirectory out;
  const std::string output = out.write("sound.m4a", "older");
  // The flat clip was made without a sound track, so there is nothing to extract.
  auto error = exportError([&] { Service::extractAudioM4ANow(fileURL(source), fileURL(output), std::nullopt); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), MediaExportError::Case::exportUnavailable);
  EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"sound.m4a"});
  EXPECT_EQ(test::readFileOrEmpty(output), "older");

  const std::string garbage = out.write("garbage.mp4", "not media at all");
  out.write("sound.m4a", "older");
  auto unreadable = exportError([&] { Service::extractAudioM4ANow(fileURL(garbage), fileURL(output), std::nullopt); });
  ASSERT_TRUE(unreadable);
  // No range was passed, so the error must not blame one; which of the other cases it is stays
  // open.
  EXPECT_NE(unreadable->errorCase(), MediaExportError::Case::invalidRange);
  EXPECT_EQ(test::readFileOrEmpty(output), "older");
}

// ---- GIF ----

struct ReadGIF {
  int width = 0, height = 0, frames = 0;
  // In hundredths of a second, as the file stores them. A frame without a control block adds no
  // entry, so a missing delay shows as a shorter list.
  std::vector<int> delays;
  // Empty when the file has no loop block, which differs from 0, the value for looping without
  // end.
  std::optional<int> loopCount;
  std::vector<uint8_t> firstFrameRGB;
};

ReadGIF readGIF(const std::string& path) {
  ReadGIF read;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open " << path;
    return read;
  }
  // Reads the whole file into memory; the frame count and the saved images used below are filled
  // in by this call.
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  read.width = gif->SWidth;
  read.height = gif->SHeight;
  read.frames = gif->ImageCount;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) read.delays.push_back(control.DelayTime);
    const SavedImage& image = gif->SavedImages[i];
    // Stops one short of the end because the loop count sits in the block after the one that
    // carries the name.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && image.ExtensionBlocks[e + 1].ByteCount == 3) {
        // The count is stored low byte first, behind one leading byte.
        read.loopCount = image.ExtensionBlocks[e + 1].Bytes[1] | (image.ExtensionBlocks[e + 1].Bytes[2] << 8);
      }
    }
    if (i == 0) {
      // A frame's own colour table takes precedence over the table of the file.
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      for (int p = 0; p < image.ImageDesc.Width * image.ImageDesc.Height; ++p) {
        GifColorType color = map->Colors[image.RasterBits[p]];
        read.firstFrameRGB.insert(read.firstFrameRGB.end(), {color.Red, color.Green, color.Blue});
      }
    }
  }
  DGifCloseFile(gif, &error);
  return read;
}

TEST(MediaExportService, AnAnimatedGIFReadsBackWithItsFramesDelayLoopAndColours) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory out;
  const std::string output = out.write("loop.gif", "older");
  platform::Url result = await(Service::exportAnimatedGIF(fileURL(source), 1, 3, fileURL(output), 10, 160));
  EXPECT_EQ(result, fileURL(output));
  ReadGIF gif = readGIF(output);
  EXPECT_EQ(gif.width, 160);
  EXPECT_EQ(gif.height, 120);
  // Two seconds at 10 frames per second make 20 frames of 10 hundredths each. The 320 × 240 source
  // is scaled to fit 160, which gives 160 × 120.
  EXPECT_EQ(gif.frames, 20);
  EXPECT_EQ(gif.delays, std::vector<int>(20, 10));
  EXPECT_EQ(gif.loopCount, 0);
  EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"loop.gif"});

  // The first frame against the picture the media layer gives for that time and size, compared
  // over 8×8 blocks (dithering trades exact pixels for the right average).
  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  // Both sides are limited to 160, the same bound the GIF was given, so the two pictures have the
  // same size and can be compared pixel by pixel.
  generator.maximumSize = {160, 160};
  generator.requestedTimeToleranceBefore = 0.08;
  generator.requestedTimeToleranceAfter = 0.08;
  platform::MediaFrame frame = generator.image(source, 1);
  ASSERT_EQ(frame.width, 160u);
  ASSERT_EQ(frame.height, 120u);
  // Guards the indexing below, which assumes that the first frame covers the whole canvas with
  // three bytes a pixel.
  ASSERT_EQ(gif.firstFrameRGB.size(), 160u * 120 * 3);
  double total = 0;
  int blocks = 0;
  for (uint32_t by = 0; by < 120; by += 8) {
    for (uint32_t bx = 0; bx < 160; bx += 8) {
      for (int c = 0; c < 3; ++c) {
        double difference = 0;
        for (uint32_t y = by; y < by + 8; ++y) {
          for (uint32_t x = bx; x < bx + 8; ++x) {
            // The differences keep their sign while they are summed, so dithered pixels that are
            // too bright cancel those too dark. The frame has four bytes a pixel and the GIF copy
            // three.
            difference += double(frame.rgba[(y * 160 + x) * 4 + c]) - gif.firstFrameRGB[(y * 160 + x) * 3 + c];
          }
        }
        // Each block has 64 pixels, and the size is taken only of its sum. The picture gives 20 ×
        // 15 blocks in 3 channels, or 900 values to average.
        total += std::abs(difference) / 64;
        blocks += 1;
      }
    }
  }
  EXPECT_LT(total / blocks, 6.0);
}

TEST(MediaExportService, AGIFMaximumDimensionOfZeroNegativeOrNotFiniteKeepsTheSourceSize) {
  MEDIA_OR_SKIP(source, tenSeconds);
  TemporaryDirectory out;
  for (double dimension : {0.0, -1.0, kNaN, kInfinity, -kInfinity}) {
    SCOPED_TRACE(dimension);
    const std::string output = out.file("loop.gif");
    // Half a second at 4 frames per second gives two frames of 25 hundredths.
    Service::exportAnimatedGIFNow(fileURL(source), 0, 0.5, fileURL(output), 4, dimension);
    ReadGIF gif = readGIF(output);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 240);
    EXPECT_EQ(gif.frames, 2);
    EXPECT_EQ(gif.delays, (std::vector<int>{25, 25}));
  }
}

TEST(MediaExportService, AGIFWithoutFramesLeavesTheOutputAlone) {
  STREVIO_SAMPLE_OR_SKIP(audioOnly, test::SampleMedia::audioOnlyM4A);
  TemporaryDirectory out;
  const std::string output = out.write("loop.gif", "keep me");
  // Sound without pictures, a missing file and a remote address end in the same error, so the
  // caller cannot tell them apart by the case.
  for (const platform::Url& source :
       {fileURL(audioOnly), fileURL(out.file("missing.mp4")), *platform::Url::parse("http://127.0.0.1:9/a.mp4")}) {
    SCOPED_TRACE(source.absoluteString());
    auto error = exportError([&] { Service::exportAnimatedGIFNow(source, 0, 1, fileURL(output), 10, 100); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), MediaExportError::Case::noFramesExtracted);
    EXPECT_EQ(test::readFileOrEmpty(output), "keep me");
  }
}

// ---- Storyboard ----

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The position must lie inside the picture, as it is not checked. Widening y first keeps the
  // index from overflowing an int.
  std::array<int, 3> at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture readPNG(const std::string& path) {
  Picture picture;
  // Cairo returns a surface object even when reading fails. The status therefore has to be asked
  // for, and the surface destroyed on both paths.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "not a PNG: " << path;
    cairo_surface_destroy(surface);
    return picture;
  }
  picture.width = cairo_image_surface_get_width(surface);
  picture.height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    // Rows are found through the stride, which may be larger than the width times four. A pixel is
    // one 32-bit number with alpha in its top byte, so the shifts below do not depend on byte
    // order.
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < picture.width; ++x) {
      // The sheet is opaque, so the premultiplied values are the colours.
      EXPECT_EQ(row[x] >> 24, 0xffu) << x << "," << y;
      picture.rgb.insert(picture.rgb.end(), {uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])});
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

// Each channel has to be within the tolerance; a large error in one is not made up for by the
// others.
bool near(std::array<int, 3> a, std::array<int, 3> b, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) return false;
  }
  return true;
}

// The right and bottom edges are left out, so the area's width times its height pixels are looked
// at. The caller keeps the area inside the picture.
int countPixels(const Picture& picture, platform::Rect area, auto predicate) {
  int count = 0;
  for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
    for (int x = int(area.minX()); x < int(area.maxX()); ++x) count += predicate(picture.at(x, y)) ? 1 : 0;
  }
  return count;
}

constexpr std::array<int, 3> kBackground{13, 10, 15};
// The colour the flat clip was made with, so the middle of a tile has a known value.
constexpr std::array<int, 3> kSourceColour{0x30, 0x70, 0xD0};

TEST(MediaExportService, StoryboardSheetsHaveTheirSizeTilesAndTexts) {
  MEDIA_OR_SKIP(source, flatColour);
  TemporaryDirectory out;
  struct Case {
    int64_t columns, rows;
    int width, height;
  };
  const Case cases[] = {{2, 2, 780, 520}, {3, 4, 1152, 948}, {6, 6, 2268, 1376}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    const std::string output = out.file("sheet.png");
    platform::Url result = await(
        Service::exportContactSheetPNG(fileURL(source), "Holiday \u00b7 Tatil", c.columns, c.rows, fileURL(output)));
    EXPECT_EQ(result, fileURL(output));
    Picture sheet = readPNG(output);
    ASSERT_EQ(sheet.width, c.width);
    ASSERT_EQ(sheet.height, c.height);
    EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{"sheet.png"});

    // The layout class gives the tile places, so this test checks that the drawing follows the
    // layout; the layout's own numbers are tested elsewhere.
    MediaExportContactSheetLayout layout(c.columns, c.rows);
    EXPECT_TRUE(near(sheet.at(2, 2), kBackground, 1));
    EXPECT_TRUE(near(sheet.at(c.width - 3, c.height - 3), kBackground, 1));
    for (int64_t j = 0; j < layout.tileCount(); ++j) {
      SCOPED_TRACE(j);
      platform::Rect tile = layout.tileRect(j);
      // A few steps are allowed because the colour has been through video encoding and back.
      EXPECT_TRUE(near(sheet.at(int(tile.midX()), int(tile.midY())), kSourceColour, 6));
      // A 16:9 picture scaled to the height of 202 is about 359 wide, so it fills nearly all of
      // the 360 and already covers this point near the edge.
      EXPECT_TRUE(near(sheet.at(int(tile.minX()) + 4, int(tile.midY())), kSourceColour, 6));
      // The rounded corner shows the background; the gap beside the tile too.
      EXPECT_TRUE(near(sheet.at(int(tile.minX()), int(tile.minY())), kBackground, 2));
      // Six pixels to the left is inside the 24 pixel margin for the first column and inside the
      // 12 pixel gap for the others.
      EXPECT_TRUE(near(sheet.at(int(tile.minX()) - 6, int(tile.midY())), kBackground, 1));
      EXPECT_TRUE(near(sheet.at(int(tile.midX()), int(tile.maxY()) + 2), kBackground, 1));
      // The time badge: dark, with white text, in the bottom-right corner.
      platform::Rect corner{tile.maxX() - 70, tile.maxY() - 30, 66, 24};
      // The counts are low bounds well under the badge's area, since its width depends on the time
      // text and the fonts of the machine.
      EXPECT_GT(countPixels(sheet, corner, [](auto p) { return p[0] < 30 && p[1] < 40 && p[2] < 60; }), 200);
      EXPECT_GT(countPixels(sheet, corner, [](auto p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }), 10);
    }
    // Title in white near the top, subtitle in pink below it, both from the left margin.
    platform::Rect titleArea{24, 20, 300, 34};
    platform::Rect subtitleArea{24, 54, 400, 22};
    EXPECT_GT(countPixels(sheet, titleArea, [](auto p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }), 60);
    EXPECT_GT(countPixels(sheet, subtitleArea, [](auto p) { return p[0] > 200 && p[1] < 160 && p[2] > 100; }), 60);
    // Nothing may be drawn in the top 14 rows, which catches a title placed too high.
    EXPECT_EQ(countPixels(sheet, platform::Rect{24, 0, 300, 14}, [](auto p) { return !near(p, kBackground, 2); }), 0);
  }
}

TEST(MediaExportService, AStoryboardOfMediaTooShortOrWithoutPicturesFails) {
  MEDIA_OR_SKIP(brief, tooShort);
  STREVIO_SAMPLE_OR_SKIP(audioOnly, test::SampleMedia::audioOnlyM4A);
  TemporaryDirectory out;
  const std::string output = out.write("sheet.png", "keep me");
  // The clip lasts 0.12 s, and the error is the one for a bad range although the caller gave none.
  auto tooShortError =
      exportError([&] { Service::exportContactSheetPNGNow(fileURL(brief), "t", 2, 2, fileURL(output)); });
  ASSERT_TRUE(tooShortError);
  EXPECT_EQ(tooShortError->errorCase(), MediaExportError::Case::invalidRange);
  auto noPictures =
      exportError([&] { Service::exportContactSheetPNGNow(fileURL(audioOnly), "t", 2, 2, fileURL(output)); });
  ASSERT_TRUE(noPictures);
  EXPECT_EQ(noPictures->errorCase(), MediaExportError::Case::noFramesExtracted);
  // A missing source passes the media layer's own error through, while the GIF export reports it
  // as having no frames.
  EXPECT_THROW(Service::exportContactSheetPNGNow(fileURL(out.file("missing.mp4")), "t", 2, 2, fileURL(output)),
               platform::MediaAssetError);
  // Read once after the three failures, since none of them may touch the earlier file.
  EXPECT_EQ(test::readFileOrEmpty(output), "keep me");
}

TEST(MediaExportService, AStoryboardThatCannotBeWrittenPassesTheFileErrorThrough) {
  MEDIA_OR_SKIP(source, flatColour);
  TemporaryDirectory out;
  // The folder "missing" does not exist, and the export must neither create it nor hide the file
  // error behind a MediaExportError.
  EXPECT_THROW(Service::exportContactSheetPNGNow(fileURL(source), "t", 2, 2, fileURL(out.file("missing/sheet.png"))),
               platform::FileError);
  EXPECT_EQ(folderEntries(out.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace strevio
