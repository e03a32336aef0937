/*
 * Drives AISubtitleGenerator from media file to finished track, mostly along the Whisper path,
 * with stub executables in place of ffmpeg and whisper. A run extracts a WAV into a work folder,
 * starts the tool on it, parses the SRT it leaves and removes the folder; the tests check the
 * recorded arguments, the WAV received, the progress reports and the folder's absence. The
 * coroutines run on the main queue through await() and awaitError(), which turn them into plain
 * blocking calls. The fixture gives each test its own home, stub and log folder. The remaining
 * tests call the static helpers for languages, models, names, sidecars and WAV headers directly.
 */
#include "StrevioCore/Services/AISubtitleGenerator.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Media/MediaAssetError.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Services/AISubtitleError.h"
#include "TarnKit/System/TarnBinaryLocator.h"
#include "TarnKit/System/TarnProcessError.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "tests/StrevioCore/Services/AISubtitleToolStubs.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using platform::Url;

// Turns a task with a result into one without, the form handed to the main queue. The optional
// lets T be a type that has no default constructor.
template <typename T>
asio::awaitable<void> storeInto(asio::awaitable<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}

// Runs the operation on the main queue to its end; its error is rethrown here.
template <typename T>
T await(asio::awaitable<T> task) {
  // The coroutine writes into this local through a pointer, which holds because the queue is run
  // to completion before the function returns. If the task throws, the exception leaves before the
  // empty optional is dereferenced.
  std::optional<T> out;
  platform::MainQueue::runUntilComplete(storeInto(std::move(task), &out));
  return std::move(*out);
}

// Returns the error so that tests can compare it by case and payload. Exceptions of other types
// pass through to the test.
AISubtitleError awaitError(asio::awaitable<SubtitleTrack> task) {
  try {
    await(std::move(task));
  } catch (const AISubtitleError& error) {
    return error;
  }
  // ADD_FAILURE does not end the test, so a value must still be returned. The test is already
  // marked failed, even if the caller happens to expect emptyTranscription.
  ADD_FAILURE() << "no AISubtitleError";
  return AISubtitleError::emptyTranscription();
}

// Records the progress reports, from whatever thread they come.
struct ProgressLog {
  // Held by shared pointer so that the handler, which captures both pointers by value, writes to
  // the same list and keeps it alive even if the log itself is gone.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<AISubtitleProgress>> reports = std::make_shared<std::vector<AISubtitleProgress>>();
  AISubtitleGenerator::ProgressHandler handler() const {
    return [mutex = mutex, reports = reports](const AISubtitleProgress& progress) {
      std::lock_guard lock(*mutex);
      reports->push_back(progress);
    };
  }
  // Hands out a copy made under the lock, so the caller can compare it while reports may still
  // arrive.
  std::vector<AISubtitleProgress> all() const {
    std::lock_guard lock(*mutex);
    return *reports;
  }
};

class AISubtitleGeneratorTests : public testing::Test {
 protected:
  std::string aiRoot() const { return platform::PerUserTemporaryRoot::location("StrevioAI"); }
  // Whisper work folders left in the temporary root.
  std::vector<std::string> workFolders() const {
    std::vector<std::string> out;
    std::error_code ignored;
    // With the error code given, a root that does not exist yields no entries instead of throwing.
    // An empty list therefore also covers runs that stopped before any folder was made.
    for (const auto& entry : std::filesystem::directory_iterator(aiRoot(), ignored)) {
      if (entry.path().filename().string().starts_with("StrevioWhisper-")) out.push_back(entry.path().string());
    }
    return out;
  }
  // Written directly under the test root, which is none of the default model folders, so a test
  // has to pass this path explicitly.
  std::string model(const std::string& name = "ggml-base.bin") const { return home_.root().write(name, "model"); }
  // Uses the whisper stub every time, and no ffmpeg unless the test supplies one.
  AISubtitleGenerator generator(std::optional<Url> ffmpeg = std::nullopt) const {
    return AISubtitleGenerator(whisper_.url(), std::move(ffmpeg), nullptr, logger_);
  }

  test::ScopedHome home_;
  test::WhisperStub whisper_;
  // Must stay declared before logger_, whose initializer reads this path. Destruction runs in
  // reverse, so the fixture lets go of the logger before the folder goes.
  test::TemporaryDirectory logs_;
  std::shared_ptr<tarn::TarnAppLogger> logger_ =
      std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(logs_.path(), true), 2097152, 5, nullptr);
};

TEST_F(AISubtitleGeneratorTests, WhisperMakesATrackFromTheToolsSRTWithTheWholeArgumentArrays) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::videoWithAudioMP4);
  test::FFmpegStub ffmpeg;
  const std::string modelPath = model();
  ProgressLog progress;
  const SubtitleTrack track =
      await(generator(ffmpeg.url())
                .generateSubtitles(Url::fileURL(media), "en_US", AISubtitleEngineChoice::whisperCLI,
                                   Url::fileURL(modelPath), nullptr, progress.handler()));

  // The name is the file name without its extension, then the engine, then the language: "en_US"
  // is cut to "en" and shown in capitals.
  EXPECT_EQ(track.name, "video-audio [Whisper AI · EN]");
  EXPECT_EQ(track.languageCode, "en");
  EXPECT_EQ(track.format, SubtitleFormat::generated);
  EXPECT_EQ(track.offsetSeconds, 0);
  EXPECT_FALSE(track.sourceURL.has_value());
  ASSERT_EQ(track.cues.size(), 2u);
  EXPECT_EQ(track.cues[0].text, "Hello there.");
  EXPECT_EQ(track.cues[1].startTime, 3.0);

  // ffmpeg first, then whisper, each with exactly these arguments; the work folder sits under the
  // per-user temporary root and is gone afterwards.
  const std::vector<std::string> whisperArguments = whisper_.arguments();
  // Fatal on a mismatch, because index 6 is read next. That argument is the output base, folder +
  // "/output", and the only way to learn the folder's name, whose ending is not known beforehand.
  ASSERT_EQ(whisperArguments.size(), 8u);
  const std::string folder = platform::FilePaths::deletingLastComponent(whisperArguments[6]);
  EXPECT_EQ(platform::FilePaths::deletingLastComponent(folder), aiRoot());
  const std::string folderName = platform::FilePaths::lastComponent(folder);
  EXPECT_TRUE(folderName.starts_with("StrevioWhisper-")) << folderName;
  // The prefix is followed by exactly eight more characters.
  EXPECT_EQ(folderName.size(), std::string("StrevioWhisper-").size() + 8);
  // The array is compared whole, so an extra, missing or reordered argument fails. The WAV path
  // comes last and is the same file that ffmpeg is told to write.
  EXPECT_EQ(whisperArguments, (std::vector<std::string>{"-m", modelPath, "-l", "en", "-osrt", "-of", folder + "/output",
                                                        folder + "/audio.wav"}));
  EXPECT_EQ(ffmpeg.arguments(), (std::vector<std::string>{"-y", "-i", media, "-vn", "-acodec", "pcm_s16le", "-ar",
                                                          "16000", "-ac", "1", folder + "/audio.wav"}));
  EXPECT_FALSE(platform::FileIO::exists(folder));
  EXPECT_TRUE(workFolders().empty());
  // What whisper got is 16 kHz mono 16-bit PCM.
  const std::string wav = whisper_.receivedWAV();
  ASSERT_GE(wav.size(), 44u);
  // Little-endian header fields: one channel at offset 22, 0x3E80 = 16000 samples a second at 24,
  // 0x10 = 16 bits a sample at 34. The explicit lengths are needed because a plain literal would
  // end at its first zero byte.
  EXPECT_EQ(wav.substr(22, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(wav.substr(24, 4), std::string("\x80\x3e\x00\x00", 4));
  EXPECT_EQ(wav.substr(34, 2), std::string("\x10\x00", 2));

  // Exact equality also fixes the order and rules out extra reports. The last field stays 0 until
  // the final report, where 2 matches the number of cues.
  EXPECT_EQ(progress.all(),
            (std::vector<AISubtitleProgress>{
                {0.2, "Preparing 16 kHz mono WAV for Whisper...", "Whisper için 16 kHz mono WAV hazırlanıyor...", 0},
                {0.55, "Running local whisper-cli inference...", "Yerel whisper-cli modeli çalıştırılıyor...", 0},
                {1.0, "Whisper transcription complete.", "Whisper dökümü tamamlandı.", 2}}));

  const std::vector<tarn::TarnLogEntry> entries = logger_->recentEntries(10, tarn::TarnLogLevel::debug);
  // Even at debug level a successful run leaves this single entry. It names the full locale,
  // en_US, and not the shortened code.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message, "Generated 2 AI subtitle cues via Whisper AI (en_US)");
  EXPECT_EQ(entries[0].category, "ai-subtitle");
}

TEST_F(AISubtitleGeneratorTests, TheLanguageCodeReachesTheToolOnlyWhenItIsLetters) {
  // Anything but plain ASCII letters becomes "auto": a code such as "-h" would otherwise look like
  // an option to the tool, and "tü", digits, spaces and newlines are turned down too. Accepted
  // codes keep their case, so "TR" stays "TR".
  const struct {
    const char* code;
    const char* argument;
  } rows[] = {{"en", "en"},   {"TR", "TR"},   {"", "auto"},   {"-h", "auto"},  {"-", "auto"},
              {"1x", "auto"}, {"e ", "auto"}, {"tü", "auto"}, {"e\n", "auto"}, {"x", "x"}};
  for (const auto& row : rows) {
    EXPECT_EQ(AISubtitleGenerator::whisperLanguageArgument(row.code), row.argument) << row.code;
    // The raw code goes in here, so whisperArguments() has to do the replacement itself and cannot
    // count on its caller.
    const std::vector<std::string> arguments =
        AISubtitleGenerator::whisperArguments("/m.bin", row.code, "/o", "/a.wav");
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"-m", "/m.bin", "-l", row.argument, "-osrt", "-of", "/o", "/a.wav"}));
  }
  // Takes the first two characters in lower case and does not judge them: "-help" gives "-h",
  // which only the argument step turns into "auto". Shorter input comes back whole.
  EXPECT_EQ(AISubtitleGenerator::languageCode("tr_TR"), "tr");
  EXPECT_EQ(AISubtitleGenerator::languageCode("EN-us"), "en");
  EXPECT_EQ(AISubtitleGenerator::languageCode("-help"), "-h");
  EXPECT_EQ(AISubtitleGenerator::languageCode("e"), "e");
  EXPECT_EQ(AISubtitleGenerator::languageCode(""), "");
  // An e with a combining accent counts as one character, so the result is two characters but four
  // bytes. Cutting by bytes or code points would lose the s.
  EXPECT_EQ(AISubtitleGenerator::languageCode("e\u0301s_ES"), "e\u0301s");
}

TEST_F(AISubtitleGeneratorTests, ALocaleThatIsNoLanguageLetsTheToolDetectIt) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::audioOnlyM4A);
  const struct {
    const char* locale;
    const char* code;
    const char* nameEnd;
  } rows[] = {{"", "", "[Whisper AI · ]"}, {"-help", "-h", "[Whisper AI · -H]"}, {"12", "12", "[Whisper AI · 12]"}};
  // The track keeps the odd code in its language and, in capitals, in its name; only the tool's
  // argument is replaced by "auto".
  for (const auto& row : rows) {
    const SubtitleTrack track = await(generator().generateSubtitles(
        Url::fileURL(media), row.locale, AISubtitleEngineChoice::whisperCLI, Url::fileURL(model())));
    const std::vector<std::string> arguments = whisper_.arguments();
    ASSERT_EQ(arguments.size(), 8u);
    EXPECT_EQ(arguments[2], "-l");
    EXPECT_EQ(arguments[3], "auto") << row.locale;
    EXPECT_EQ(track.languageCode, row.code);
    EXPECT_TRUE(track.name.ends_with(row.nameEnd)) << track.name;
  }
}

TEST_F(AISubtitleGeneratorTests, FFmpegFailingOrMissingFallsBackToTheMediaLayersReader) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::audioOnlyM4A);
  test::FFmpegStub failing;
  failing.mode("fail");
  // The first round has an ffmpeg that runs and fails, the second has none. Both must end in the
  // same fallback and still give a full track.
  for (const std::optional<Url>& ffmpeg : {std::optional<Url>(failing.url()), std::optional<Url>()}) {
    const SubtitleTrack track = await(generator(ffmpeg).generateSubtitles(
        Url::fileURL(media), "en", AISubtitleEngineChoice::whisperCLI, Url::fileURL(model())));
    EXPECT_EQ(track.cues.size(), 2u);
    // The reader's WAV: the canonical header over 3 s of 16 kHz mono 16-bit samples.
    const std::string wav = whisper_.receivedWAV();
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // 16000 samples of 2 bytes make 32000 bytes a second, so 3 s is 96000 bytes. The tolerance of
    // 6400 bytes allows 0.2 s of difference in the decoded length.
    EXPECT_NEAR(static_cast<double>(wav.size() - 44), 3 * 32000.0, 32000.0 * 0.2);
  }
  // Shows that ffmpeg was really tried in the first round and not passed over.
  EXPECT_FALSE(failing.arguments().empty());
}

TEST_F(AISubtitleGeneratorTests, MediaWithoutSoundFailsAudioExtractionWhenFFmpegCannotHelp) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::videoOnlyMP4);
  const AISubtitleError error = awaitError(generator().generateSubtitles(
      Url::fileURL(media), "en", AISubtitleEngineChoice::whisperCLI, Url::fileURL(model())));
  // The case and the exact reason are both compared. Whisper has no recorded arguments afterwards,
  // so extraction failed before the tool was started.
  EXPECT_EQ(error, AISubtitleError::audioExtractionFailed("No audio track found in media."));
  EXPECT_TRUE(whisper_.arguments().empty());
  EXPECT_TRUE(workFolders().empty());
  // A file that is no media at all is the media layer's own error.
  const std::string notMedia = home_.root().write("notes.mp4", "plain text");
  // This exception reaches the caller in its own type, not wrapped in an AISubtitleError, and the
  // work folder is still cleaned up.
  EXPECT_THROW(await(generator().generateSubtitles(Url::fileURL(notMedia), "en", AISubtitleEngineChoice::whisperCLI,
                                                   Url::fileURL(model()))),
               platform::MediaAssetError);
  EXPECT_TRUE(workFolders().empty());
}

TEST_F(AISubtitleGeneratorTests, EveryWhisperFailureIsReportedAndLeavesNoWorkFolder) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::audioOnlyM4A);
  const Url mediaURL = Url::fileURL(media);
  const Url modelURL = Url::fileURL(model());

  // The tool's own text becomes the payload unchanged, including its trailing newline.
  whisper_.mode("fail");
  EXPECT_EQ(awaitError(generator().generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI, modelURL)),
            AISubtitleError::whisperExecutionFailed("whisper exploded\n"));
  EXPECT_TRUE(workFolders().empty());

  // Here the failure is the absent SRT file, reported under the same case as a failing tool but
  // with a fixed message.
  whisper_.mode("nosrt");
  EXPECT_EQ(awaitError(generator().generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI, modelURL)),
            AISubtitleError::whisperExecutionFailed("Expected SRT output file was not produced."));
  EXPECT_TRUE(workFolders().empty());

  whisper_.mode("ok");
  // An SRT file that exists but is empty means that nothing was said, which is kept apart from a
  // file that was not produced.
  whisper_.canned("");
  EXPECT_EQ(awaitError(generator().generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI, modelURL)),
            AISubtitleError::emptyTranscription());
  // The bytes FF FE are not valid UTF-8, so the text cannot be read and the result is the same
  // error as for an absent file, despite the well-formed timing line.
  whisper_.canned(std::string("1\n00:00:01,000 --> 00:00:02,000\n") + "\xFF\xFE\n");
  EXPECT_EQ(awaitError(generator().generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI, modelURL)),
            AISubtitleError::whisperExecutionFailed("Expected SRT output file was not produced."));
  EXPECT_TRUE(workFolders().empty());

  // No tool, no model, a model that is not there: nothing runs.
  const AISubtitleGenerator withoutTool(std::nullopt, std::nullopt, nullptr, logger_);
  EXPECT_FALSE(withoutTool.isWhisperAvailable());
  EXPECT_EQ(awaitError(withoutTool.generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI, modelURL)),
            AISubtitleError::whisperNotInstalled());
  EXPECT_EQ(awaitError(generator().generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI,
                                                     Url::fileURL(home_.root().file("gone.bin")))),
            AISubtitleError::whisperModelMissing());
  // With no model given, the default folders are searched. The file made by model() lies outside
  // them, so it is not picked up.
  EXPECT_EQ(awaitError(generator().generateSubtitles(mediaURL, "en", AISubtitleEngineChoice::whisperCLI)),
            AISubtitleError::whisperModelMissing());
  EXPECT_TRUE(workFolders().empty());
}

TEST_F(AISubtitleGeneratorTests, ARemoteAddressIsRefusedBeforeAnyProgress) {
  ProgressLog progress;
  // Runs for every engine, so the refusal does not depend on which one is chosen. No model or
  // cancellation handle is needed to reach it.
  for (const AISubtitleEngineChoice engine : AISubtitleEngineChoice::allCases()) {
    const AISubtitleError error = awaitError(generator().generateSubtitles(
        *Url::parse("https://example.com/talk.mp4"), "en_US", engine, std::nullopt, nullptr, progress.handler()));
    EXPECT_EQ(error, AISubtitleError::remoteStreamNotSupported());
  }
  EXPECT_TRUE(progress.all().empty());
  EXPECT_TRUE(whisper_.arguments().empty());
}

TEST_F(AISubtitleGeneratorTests, CancellingEndsTheRunningTool) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::audioOnlyM4A);
  whisper_.mode("sleep");
  // Shared between this thread, which passes it to the generator, and the canceller thread, which
  // triggers it.
  auto cancellation = std::make_shared<tarn::TarnProcessCancellation>();
  // Written by the canceller thread and read here only after join(), so it needs no lock.
  std::optional<int> stubProcess;
  std::thread canceller([&] {
    // Bounded: the stub writes its id before it starts sleeping.
    for (int i = 0; i < 2000 && !stubProcess; ++i) {
      stubProcess = whisper_.processID();
      if (!stubProcess) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached even when no id turned up within 2000 waits of 10 ms, about 20 s. A stub that is
    // slow to report is then still cancelled and cannot hold up the test.
    cancellation->cancel();
  });
  bool cancelled = false;
  try {
    await(generator().generateSubtitles(Url::fileURL(media), "en", AISubtitleEngineChoice::whisperCLI,
                                        Url::fileURL(model()), cancellation));
  } catch (const tarn::TarnProcessError& error) {
    // Only the cancelled case counts; a process error of another kind leaves the flag false and
    // fails the check below.
    cancelled = error.errorCase() == tarn::TarnProcessError::Case::cancelled;
  }
  canceller.join();
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(stubProcess.has_value());
  // The runner has reaped the stub: no such process is left.
  EXPECT_EQ(::kill(*stubProcess, 0), -1);
  // Signal 0 sends nothing and only tests for the process. ESRCH means it does not exist, while a
  // failure with EPERM would mean it is still there. Nothing may come between the call and this
  // read of errno.
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(workFolders().empty());

  // A handle cancelled before the start lets no tool start.
  test::FFmpegStub ffmpeg;
  whisper_.mode("ok");
  auto already = std::make_shared<tarn::TarnProcessCancellation>();
  already->cancel();
  EXPECT_THROW(await(generator(ffmpeg.url())
                         .generateSubtitles(Url::fileURL(media), "en", AISubtitleEngineChoice::whisperCLI,
                                            Url::fileURL(model()), already)),
               tarn::TarnProcessError);
  // ffmpeg is the first tool of a run, so its empty record shows that the handle is looked at
  // before any process starts.
  EXPECT_TRUE(ffmpeg.arguments().empty());
  EXPECT_TRUE(workFolders().empty());
}

TEST_F(AISubtitleGeneratorTests, FindsTheDefaultModelInTheFoldersInOrder) {
  const std::vector<std::string> folders = AISubtitleGenerator::whisperModelFolders();
  ASSERT_EQ(folders.size(), 3u);
  // The data folder and the home folder both come from the test's scoped home, which keeps these
  // two lookups away from the user's own files.
  EXPECT_EQ(folders[0], home_.root().path() + "/data/Veyra/Strevio/models");
  EXPECT_EQ(folders[1], platform::FilePaths::homeDirectory() + "/.cache/whisper");
  EXPECT_EQ(folders[2], "/opt/homebrew/share/whisper-cpp");

  test::TemporaryDirectory first;
  test::TemporaryDirectory second;
  // The missing folder comes first to show that it is skipped and does not end the search.
  const std::vector<std::string> searched = {first.path() + "/missing", first.path(), second.path()};
  EXPECT_FALSE(AISubtitleGenerator::findWhisperModel(searched).has_value());
  first.write("notes.txt", "");
  first.write("folder.bin/inside", "");  // a folder is never a model
  second.write("ggml-tiny.bin", "");
  // The first folder holds only a text file and a directory called folder.bin, so neither counts
  // and the search moves on to the second.
  EXPECT_EQ(AISubtitleGenerator::findWhisperModel(searched), Url::fileURL(second.file("ggml-tiny.bin")));
  // Any model of an earlier folder wins over a GGML one later; within a folder GGML names win.
  first.write("base.BIN", "");
  // The extension is matched without regard to case, and so is the GGML prefix in the next step.
  EXPECT_EQ(AISubtitleGenerator::findWhisperModel(searched), Url::fileURL(first.file("base.BIN")));
  first.write("GGML-small.bin", "");
  EXPECT_EQ(AISubtitleGenerator::findWhisperModel(searched), Url::fileURL(first.file("GGML-small.bin")));

  // The generator's own lookup reads the data folder first.
  const AISubtitleGenerator generator = this->generator();
  const std::string mine = home_.root().write("data/Veyra/Strevio/models/ggml-base.en.bin", "");
  EXPECT_EQ(generator.detectDefaultWhisperModelURL(), Url::fileURL(mine));
}

TEST_F(AISubtitleGeneratorTests, TheDefaultModelIsUsedWhenNoneIsGiven) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::audioOnlyM4A);
  const std::string cached = home_.root().write("home/.cache/whisper/ggml-tiny.bin", "model");
  // The model above is found only if the home directory is the scoped one, so a wrong setup stops
  // here and does not show up later as a missing model.
  ASSERT_EQ(platform::FilePaths::homeDirectory(), home_.root().path() + "/home");
  const SubtitleTrack track =
      await(generator().generateSubtitles(Url::fileURL(media), "tr_TR", AISubtitleEngineChoice::whisperCLI));
  // Index 1 is the value after "-m". at() throws when the tool was not run, where [] would be
  // undefined behaviour.
  EXPECT_EQ(whisper_.arguments().at(1), cached);
  EXPECT_EQ(track.name, "audio-only [Whisper AI · TR]");
}

// Narrows the tool search to the given PATH while it lives, by also emptying the locator's fixed
// directories; otherwise tools installed on the machine could be found. Both settings belong to
// the whole process, and the destructor puts the fixed directories back to their default, so
// scopes should follow one another and not nest.
class ScopedToolSearch {
 public:
  explicit ScopedToolSearch(const std::string& path) {
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char* value = std::getenv("PATH")) saved_ = value;
    ::setenv("PATH", path.c_str(), 1);
    tarn::TarnBinaryLocator::replaceFixedSearchDirectories(std::vector<std::string>{});
  }
  ~ScopedToolSearch() {
    tarn::TarnBinaryLocator::replaceFixedSearchDirectories(std::nullopt);
    // A PATH that was not set is removed again, since an empty one is not the same as none.
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(AISubtitleGeneratorTests, LooksForWhisperCliThenWhisperCppAndFFmpeg) {
  test::WhisperStub cpp("whisper-cpp");
  test::WhisperStub cli("whisper-cli");
  test::FFmpegStub ffmpeg;
  {
    // The whisper-cpp folder comes first on the path, yet whisper-cli is chosen: the order of
    // names outranks the order of folders.
    ScopedToolSearch search(cpp.binFolder() + ":" + cli.binFolder());
    const AISubtitleGenerator generator;
    EXPECT_EQ(generator.whisperExecutableURL(), cli.url());
    EXPECT_TRUE(generator.isWhisperAvailable());
    EXPECT_FALSE(generator.ffmpegExecutableURL().has_value());
  }
  {
    // Without whisper-cli on the path the second name is accepted, and ffmpeg is now found because
    // its folder is listed.
    ScopedToolSearch search(cpp.binFolder() + ":" + platform::FilePaths::deletingLastComponent(ffmpeg.url().path()));
    const AISubtitleGenerator generator;
    EXPECT_EQ(generator.whisperExecutableURL(), cpp.url());
    EXPECT_EQ(generator.ffmpegExecutableURL(), ffmpeg.url());
  }
  {
    // A folder without tools. The default constructor still succeeds and simply reports that
    // Whisper is not available.
    ScopedToolSearch search(home_.root().path());
    const AISubtitleGenerator generator;
    EXPECT_FALSE(generator.whisperExecutableURL().has_value());
    EXPECT_FALSE(generator.isWhisperAvailable());
  }
}

TEST_F(AISubtitleGeneratorTests, SavesTheSidecarBesideTheMedia) {
  const std::vector<SubtitleCue> cues = {SubtitleCue(platform::Uuid(), 1, 0, 1.5, "Merhaba")};
  // The code is trimmed and put in lower case, and a blank one drops its part of the name together
  // with the dot. Only the last extension is removed, so "Film.Part.1.mkv" with "EN" gives
  // "Film.Part.1.en.ai.srt".
  const struct {
    const char* media;
    const char* code;
    const char* sidecar;
  } rows[] = {{"Talk.mp4", "tr", "Talk.tr.ai.srt"},
              {"Talk.mp4", " TR\n", "Talk.tr.ai.srt"},
              {"Talk.mp4", "", "Talk.ai.srt"},
              {"Talk.mp4", " \t", "Talk.ai.srt"},
              {"Film.Part.1.mkv", "EN", "Film.Part.1.en.ai.srt"},
              {"noext", "de", "noext.de.ai.srt"}};
  for (const auto& row : rows) {
    const std::string media = home_.root().file(row.media);
    const Url written = AISubtitleGenerator::saveSidecarSRT(cues, Url::fileURL(media), row.code);
    EXPECT_EQ(written, Url::fileURL(home_.root().file(row.sidecar)));
    EXPECT_EQ(test::readFileOrEmpty(written.path()), SubtitleParser::exportSRT(cues));
  }
  // An existing file is replaced; a folder that cannot take it is an error.
  const Url again = AISubtitleGenerator::saveSidecarSRT({}, Url::fileURL(home_.root().file("Talk.mp4")), "tr");
  EXPECT_EQ(test::readFileOrEmpty(again.path()), "");
  // The folder "none" does not exist; saving does not create it and throws.
  EXPECT_THROW(AISubtitleGenerator::saveSidecarSRT(cues, Url::fileURL(home_.root().file("none/Talk.mp4")), "tr"),
               platform::FileError);
}

TEST_F(AISubtitleGeneratorTests, WrapsPCMInTheCanonicalWAVHeader) {
  const std::vector<uint8_t> pcm = {1, 2, 3, 4};
  const std::string wav = AISubtitleGenerator::wrapPCMAsWAV(pcm, 16000, 1, 16);
  // Traced for 4 bytes of PCM: the RIFF size is 36 + 4 = 40 (0x28), the byte rate 16000 × 1 × 2 =
  // 32000 (0x7D00), the block size 2, the depth 16 and the data size 4. Each piece has an explicit
  // length because of its zero bytes.
  const std::string expected = std::string("RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24) +
                               std::string("\x80\x3e\x00\x00\x00\x7d\x00\x00\x02\x00\x10\x00", 12) + "data" +
                               std::string("\x04\x00\x00\x00", 4) + std::string("\x01\x02\x03\x04", 4);
  EXPECT_EQ(wav, expected);
  // Empty PCM gives the bare 44-byte header. Two channels of 2 bytes make a block of 4, and 44100
  // × 4 gives the byte rate checked below.
  const std::string stereo = AISubtitleGenerator::wrapPCMAsWAV({}, 44100, 2, 16);
  ASSERT_EQ(stereo.size(), 44u);
  EXPECT_EQ(stereo.substr(28, 4), std::string("\x10\xb1\x02\x00", 4));  // 176400 bytes a second
  EXPECT_EQ(stereo.substr(32, 2), std::string("\x04\x00", 2));
}

TEST_F(AISubtitleGeneratorTests, NamesTracksAfterTheFileTheEngineAndTheLanguage) {
  EXPECT_EQ(AISubtitleGenerator::trackName(Url::fileURL("/m/Talk.mp4"), AISubtitleEngineChoice::whisperCLI, "en"),
            "Talk [Whisper AI · EN]");
  // Only the last extension goes, so "a.b.mkv" keeps "a.b", and each engine has its own label.
  EXPECT_EQ(AISubtitleGenerator::trackName(Url::fileURL("/m/a.b.mkv"), AISubtitleEngineChoice::appleSpeech, "tr"),
            "a.b [Apple AI · TR]");
  // An empty code still leaves the separator and the space before the bracket.
  EXPECT_EQ(AISubtitleGenerator::trackName(Url::fileURL("/m/Talk"), AISubtitleEngineChoice::whisperCLI, ""),
            "Talk [Whisper AI · ]");
  // The decision rests on the extension alone, in any case: no file exists at these paths. Video,
  // a name without an extension and flac are all turned down.
  const struct {
    const char* path;
    bool direct;
  } rows[] = {{"/a/clip.MP3", true}, {"/a/x.m4a", true},  {"/a/x.wav", true}, {"/a/x.aac", true},  {"/a/x.AIFF", true},
              {"/a/x.caf", true},    {"/a/x.mp4", false}, {"/a/x", false},    {"/a/x.flac", false}};
  for (const auto& row : rows) {
    EXPECT_EQ(AISubtitleGenerator::isDirectlyRecognizable(Url::fileURL(row.path)), row.direct) << row.path;
  }
}

}  // namespace
}  // namespace strevio
