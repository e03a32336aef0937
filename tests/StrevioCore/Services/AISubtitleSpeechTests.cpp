/*
 * Drives subtitle generation through Apple Speech from a media file to a finished track, with the
 * real recognition service in two tests and a scripted fake in the others. Each run goes through
 * permission, audio, recognition and grouping, and its progress fractions 0.08, 0.22, 0.45, 0.72
 * and 1.0 show how far it came. A script receives the request and a result handler, which it may
 * call at once or from threads of its own. The recognition box turns those calls into one
 * completion, and its tests race it directly. Coroutines are run to their end on the main queue,
 * so a test body reads as plain sequential code.
 */
#include <algorithm>
#include <atomic>
#include <barrier>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Speech/SpeechRecognitionService.h"
#include "StrevioCore/Services/AISubtitleError.h"
#include "StrevioCore/Services/AISubtitleGenerator.h"
#include "StrevioCore/Services/AISubtitleRecognitionBox.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "tests/Platform/Speech/SpeechFixture.h"
#include "tests/StrevioCore/Services/AISubtitleFakeSpeech.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using platform::SpeechRecognitionError;
using platform::SpeechRecognitionRequest;
using platform::SpeechRecognitionResult;
using platform::Url;
using Handler = platform::SpeechRecognizer::ResultHandler;

// The result goes through an optional so that T needs no default constructor. The task is taken by
// value and so lives in this coroutine's frame; the target of the pointer has to outlive the run.
template <typename T>
asio::awaitable<void> storeInto(asio::awaitable<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}

// Blocks the calling thread until the task is done. An exception thrown by the task has to come
// out of the run call, as awaitError depends on; the optional is then still empty and must not be
// read.
template <typename T>
T await(asio::awaitable<T> task) {
  std::optional<T> out;
  platform::MainQueue::runUntilComplete(storeInto(std::move(task), &out));
  return std::move(*out);
}

// Other exception types pass through and end the test. The value returned when nothing was thrown
// is only a filler: the failure is already recorded, so a test that expects an empty transcription
// cannot pass by accident.
AISubtitleError awaitError(asio::awaitable<SubtitleTrack> task) {
  try {
    await(std::move(task));
  } catch (const AISubtitleError& error) {
    return error;
  }
  ADD_FAILURE() << "no AISubtitleError";
  return AISubtitleError::emptyTranscription();
}

// Collects progress reports that may arrive on another thread. The mutex and the list are shared
// pointers, so copies of the log and its handlers work on the same data.
struct ProgressLog {
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<AISubtitleProgress>> reports = std::make_shared<std::vector<AISubtitleProgress>>();
  AISubtitleGenerator::ProgressHandler handler() const {
    // Captures the shared pointers and not the log itself, so a handler kept by the generator
    // stays valid after the log is gone.
    return [mutex = mutex, reports = reports](const AISubtitleProgress& progress) {
      std::lock_guard lock(*mutex);
      reports->push_back(progress);
    };
  }
  std::vector<double> fractions() const {
    std::lock_guard lock(*mutex);
    std::vector<double> out;
    for (const AISubtitleProgress& report : *reports) out.push_back(report.fraction);
    return out;
  }
  // Returns a copy made under the lock, so the caller can index it while further reports come in.
  std::vector<AISubtitleProgress> all() const {
    std::lock_guard lock(*mutex);
    return *reports;
  }
};

// The message is the part that matters: the generator puts it unchanged into its own
// recognition-failed error.
SpeechRecognitionError failure(const std::string& message) {
  return SpeechRecognitionError(SpeechRecognitionError::Reason::decodingFailed, message);
}

class AISubtitleSpeechTests : public testing::Test {
 protected:
  // Audio extracted for the recogniser and not yet deleted.
  std::vector<std::string> extractedFiles() const {
    std::vector<std::string> out;
    // A folder that does not exist yet sets this error code and gives an empty range, so "never
    // extracted" and "extracted, then deleted" both read as no files.
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::PerUserTemporaryRoot::location("StrevioAI"), ignored)) {
      if (entry.path().filename().string().starts_with("extract-")) out.push_back(entry.path().string());
    }
    return out;
  }
  // The generator shares the fixture's logger, which lets a test read back what a run has logged.
  AISubtitleGenerator generator(std::shared_ptr<platform::SpeechRecognitionService> speech) const {
    return AISubtitleGenerator(std::nullopt, std::nullopt, std::move(speech), logger_);
  }
  std::shared_ptr<test::FakeSpeechRecognizer> scripted(test::FakeSpeechRecognizer::Script script,
                                                       const std::string& locale = "en_US") const {
    return std::make_shared<test::FakeSpeechRecognizer>(locale, std::move(script));
  }
  // The content is just the word "audio". That is enough for the fake recogniser, which never
  // decodes it, because files with an audio extension are handed over as they are.
  std::string audioFile(const std::string& name = "talk.m4a") const { return home_.root().write(name, "audio"); }

  test::ScopedHome home_;
  // Has to stay above the logger: members are initialised in order, and the logger's initialiser
  // asks this folder for its path. It is also destroyed after the logger.
  test::TemporaryDirectory logs_;
  std::shared_ptr<tarn::TarnAppLogger> logger_ =
      std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(logs_.path(), true), 2097152, 5, nullptr);
};

// The real on-device engine on synthesised speech.
TEST_F(AISubtitleSpeechTests, RecognisesSpokenEnglishIntoTimedCues) {
  STREVIO_SPOKEN_SAMPLE_OR_SKIP(sample);
  ProgressLog progress;
  const SubtitleTrack track =
      await(generator(platform::SpeechRecognitionService::shared())
                .generateSubtitles(Url::fileURL(sample.mp4Path), "en_US", AISubtitleEngineChoice::appleSpeech,
                                   std::nullopt, nullptr, progress.handler()));
  // The name is made of the file's base name, the engine's label and the language part of the
  // locale in capitals: "en_US" gives EN here and "en" as the language code below.
  EXPECT_EQ(track.name, "speech [Apple AI · EN]");
  EXPECT_EQ(track.languageCode, "en");
  EXPECT_EQ(track.format, SubtitleFormat::generated);
  ASSERT_FALSE(track.cues.empty());

  // Gathers the words of the whole track, since the cue in which a word lands depends on the
  // timing. Splitting at white space leaves punctuation attached, so a word followed by a comma
  // does not match.
  std::set<std::string> heard;
  for (const SubtitleCue& cue : track.cues) {
    std::istringstream words(cue.text);
    for (std::string word; words >> word;) heard.insert(word);
    // Inside the speech; a cue's end may be lengthened to its 0.6 s minimum.
    EXPECT_GE(cue.startTime, sample.speechStart - 0.3) << cue.text;
    EXPECT_LE(cue.endTime, sample.speechEnd + 0.6) << cue.text;
  }
  int found = 0;
  for (const char* word : test::kSpokenWords) found += heard.contains(word) ? 1 : 0;
  // A lower bound and not the full list, because a real engine may mishear single words.
  EXPECT_GE(found, 4);

  const std::vector<double> fractions = progress.fractions();
  // The first three reports are fixed steps, while the number of partial reports at 0.72 depends
  // on the engine. So just the start, the fourth and the last entry are compared, and this check
  // guards the indexing below.
  ASSERT_GE(fractions.size(), 5u);
  EXPECT_EQ(std::vector<double>(fractions.begin(), fractions.begin() + 3), (std::vector<double>{0.08, 0.22, 0.45}));
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_EQ(progress.all().back().partialCueCount, static_cast<int64_t>(track.cues.size()));
  EXPECT_EQ(progress.all().back().statusEN, "Subtitle generation complete.");
  EXPECT_EQ(fractions[3], 0.72);
  // The M4A made for the recogniser is gone.
  EXPECT_TRUE(extractedFiles().empty());

  const std::vector<tarn::TarnLogEntry> entries = logger_->recentEntries(10, tarn::TarnLogLevel::debug);
  // One entry for the whole run: the level asked for is debug, so additional logging at that level
  // or above would show up here as well.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message,
            "Generated " + std::to_string(track.cues.size()) + " AI subtitle cues via Apple AI (en_US)");
}

// Takes a real video so that the audio is extracted before the recogniser turns out to be missing.
// The three reports show the order: permission, extraction, then the start of transcription, where
// the run fails.
TEST_F(AISubtitleSpeechTests, ATurkishLocaleFindsTheRecognizerUnavailable) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::videoWithAudioMP4);
  ProgressLog progress;
  const AISubtitleError error =
      awaitError(generator(platform::SpeechRecognitionService::shared())
                     .generateSubtitles(Url::fileURL(media), "tr_TR", AISubtitleEngineChoice::appleSpeech, std::nullopt,
                                        nullptr, progress.handler()));
  EXPECT_EQ(error, AISubtitleError::recognizerUnavailable("tr_TR"));
  EXPECT_EQ(progress.fractions(), (std::vector<double>{0.08, 0.22, 0.45}));
  EXPECT_EQ(progress.all()[1],
            AISubtitleProgress(0.22, "Extracting audio track (M4A)...", "Ses izi çıkarılıyor (M4A)..."));
  EXPECT_EQ(progress.all()[2], AISubtitleProgress(0.45, "Transcribing locally with Apple Speech...",
                                                  "Apple Speech ile yerel döküm yapılıyor..."));
  // The extracted audio is deleted on failure too.
  EXPECT_TRUE(extractedFiles().empty());
}

// Both racers lead to the same track. If the final result wins, its two cues are delivered; if the
// error wins, the words of the earlier partial result are kept. That is why the cues can be
// checked in each round without knowing the winner.
TEST_F(AISubtitleSpeechTests, AFinalResultAndAnErrorRacingResumeTheCallerOnce) {
  const auto recognizer =
      scripted([](const SpeechRecognitionRequest&, const Handler& handler, std::vector<std::thread>& threads) {
        handler(test::spokenResult(false), std::nullopt);
        // Shared ownership is needed because the script returns while its threads may still be
        // waiting at the barrier.
        auto start = std::make_shared<std::barrier<>>(2);
        threads.emplace_back([handler, start] {
          start->arrive_and_wait();
          handler(test::spokenResult(true), std::nullopt);
        });
        threads.emplace_back([handler, start] {
          start->arrive_and_wait();
          handler(std::nullopt, failure("interrupted"));
        });
      });
  const auto service = std::make_shared<test::FakeSpeechService>(recognizer);
  for (int round = 0; round < 50; ++round) {
    const SubtitleTrack track = await(
        generator(service).generateSubtitles(Url::fileURL(audioFile()), "en_US", AISubtitleEngineChoice::appleSpeech));
    ASSERT_EQ(track.cues.size(), 2u);
    EXPECT_EQ(track.cues[0].text, "Hello there.");
    EXPECT_EQ(track.cues[1].text, "General Kenobi!");
    // Waits for the losing call too, so that a late second resume would happen within its own
    // round.
    recognizer->joinThreads();
  }
}

TEST(AISubtitleRecognitionBoxTests, ResumesExactlyOnceWhateverWinsTheRace) {
  for (int round = 0; round < 300; ++round) {
    std::atomic<int> completions = 0;
    std::atomic<int> partialCounts = 0;
    // The cues are ignored because they depend on the winner. The counters are atomic since these
    // callbacks run on whichever thread gets through.
    AISubtitleRecognitionBox box([&](std::exception_ptr, std::vector<SubtitleCue>) { ++completions; },
                                 [&](int64_t) { ++partialCounts; });
    const bool wordsFirst = round % 2 == 0;
    if (wordsFirst) box.handle(test::spokenResult(false), std::nullopt);
    // Three parties, one for each thread, so no call starts before all threads are running. The
    // threads are joined before the barrier and the box go out of scope.
    std::barrier start(3);
    std::thread final([&] {
      start.arrive_and_wait();
      box.handle(test::spokenResult(true), std::nullopt);
    });
    std::thread error([&] {
      start.arrive_and_wait();
      box.handle(std::nullopt, failure("interrupted"));
    });
    std::thread secondError([&] {
      start.arrive_and_wait();
      box.handle(std::nullopt, failure("again"));
    });
    final.join();
    error.join();
    secondError.join();
    ASSERT_EQ(completions.load(), 1) << "round " << round;
    EXPECT_TRUE(box.isResumed());
    // A result reports its cue count even when an error has already completed the box. So the
    // final result adds one in each round, and the partial result of the even rounds makes it two.
    EXPECT_EQ(partialCounts.load(), wordsFirst ? 2 : 1);
  }
}

// An error is passed on only if nothing was heard before it; otherwise the words so far are
// delivered as a success. The message of the speech error must survive in the new error.
TEST(AISubtitleRecognitionBoxTests, AnErrorKeepsTheWordsHeardBeforeIt) {
  const struct {
    bool wordsBefore;
    bool throws;
  } rows[] = {{true, false}, {false, true}};
  for (const auto& row : rows) {
    std::exception_ptr got;
    std::vector<SubtitleCue> cues;
    int completions = 0;
    // The second callback is left empty although the first row delivers a partial result, so the
    // box has to check it before calling.
    AISubtitleRecognitionBox box(
        [&](std::exception_ptr error, std::vector<SubtitleCue> delivered) {
          ++completions;
          got = error;
          cues = std::move(delivered);
        },
        {});
    if (row.wordsBefore) box.handle(test::spokenResult(false), std::nullopt);
    box.handle(std::nullopt, failure("The network went away."));
    // Whatever follows resumes nothing.
    box.handle(test::spokenResult(true), std::nullopt);
    box.handle(std::nullopt, failure("later"));
    // Up to four calls were made, and only the first error completed the box. The cue count below
    // also shows that the later final result did not deliver again.
    EXPECT_EQ(completions, 1);
    if (row.throws) {
      ASSERT_TRUE(got);
      try {
        std::rethrow_exception(got);
      } catch (const AISubtitleError& error) {
        EXPECT_EQ(error, AISubtitleError::recognitionFailed("The network went away."));
      }
    } else {
      EXPECT_FALSE(got);
      EXPECT_EQ(cues.size(), 2u);
    }
  }
}

TEST_F(AISubtitleSpeechTests, RecognitionFailuresReachTheCaller) {
  const std::string audio = audioFile();
  // An error with nothing heard, an error after words, a final result without words.
  const auto failing = scripted([](const SpeechRecognitionRequest&, const Handler& handler, std::vector<std::thread>&) {
    handler(std::nullopt, failure("decoder gave up"));
  });
  EXPECT_EQ(awaitError(generator(std::make_shared<test::FakeSpeechService>(failing))
                           .generateSubtitles(Url::fileURL(audio), "en_US", AISubtitleEngineChoice::appleSpeech)),
            AISubtitleError::recognitionFailed("decoder gave up"));

  const auto partlyHeard =
      scripted([](const SpeechRecognitionRequest&, const Handler& handler, std::vector<std::thread>& threads) {
        // Both calls come from one thread, in order, so the words are certain to be known when the
        // error arrives.
        threads.emplace_back([handler] {
          handler(test::spokenResult(false), std::nullopt);
          handler(std::nullopt, failure("cut off"));
        });
      });
  ProgressLog progress;
  const SubtitleTrack kept =
      await(generator(std::make_shared<test::FakeSpeechService>(partlyHeard))
                .generateSubtitles(Url::fileURL(audio), "en_US", AISubtitleEngineChoice::appleSpeech, std::nullopt,
                                   nullptr, progress.handler()));
  EXPECT_EQ(kept.cues.size(), 2u);
  // Index 3 is the first report after the three fixed steps. It carries the count of the partial
  // result both in the texts and as a number.
  EXPECT_EQ(progress.all()[3],
            AISubtitleProgress(0.72, "Recognizing dialogue (2 cues)...", "Konuşmalar tanınıyor (2 satır)...", 2));

  // A final result whose one word is blank is no engine error, but grouping drops the blank and
  // leaves no cue, which has to be reported as an empty transcription.
  const auto silent = scripted([](const SpeechRecognitionRequest&, const Handler& handler, std::vector<std::thread>&) {
    handler(SpeechRecognitionResult{{{" ", 0, 1}}, true}, std::nullopt);
  });
  EXPECT_EQ(awaitError(generator(std::make_shared<test::FakeSpeechService>(silent))
                           .generateSubtitles(Url::fileURL(audio), "en_US", AISubtitleEngineChoice::appleSpeech)),
            AISubtitleError::emptyTranscription());

  // A recogniser that is there but not available now.
  const auto unavailable = scripted([](const SpeechRecognitionRequest&, const Handler&, std::vector<std::thread>&) {
    ADD_FAILURE() << "an unavailable recogniser was asked";
  });
  // Being unavailable gives the same error as having no recogniser for the locale, and the script
  // must not be reached.
  unavailable->available = false;
  EXPECT_EQ(awaitError(generator(std::make_shared<test::FakeSpeechService>(unavailable))
                           .generateSubtitles(Url::fileURL(audio), "en_US", AISubtitleEngineChoice::appleSpeech)),
            AISubtitleError::recognizerUnavailable("en_US"));
}

TEST_F(AISubtitleSpeechTests, AudioFilesAreRecognisedInPlaceAndOthersExtractedToM4A) {
  const auto recognizer =
      scripted([](const SpeechRecognitionRequest& request, const Handler& handler, std::vector<std::thread>&) {
        // The extracted file exists while it is recognised.
        EXPECT_TRUE(std::filesystem::exists(request.audioPath)) << request.audioPath;
        handler(test::spokenResult(true), std::nullopt);
      });
  const auto service = std::make_shared<test::FakeSpeechService>(recognizer);
  // The capitals in the extension are intended: the test for audio files must ignore case, or this
  // clip would be sent to extraction and fail there.
  const std::string clip = audioFile("clip.MP3");
  const SubtitleTrack track =
      await(generator(service).generateSubtitles(Url::fileURL(clip), "en_US", AISubtitleEngineChoice::appleSpeech));
  EXPECT_EQ(track.name, "clip [Apple AI · EN]");
  ASSERT_EQ(recognizer->requests().size(), 1u);
  const SpeechRecognitionRequest request = recognizer->requests()[0];
  // The same path means no copy was made. The clip must therefore survive the run, while an
  // extracted file has to be deleted.
  EXPECT_EQ(request.audioPath, clip);
  EXPECT_TRUE(request.shouldReportPartialResults);
  EXPECT_TRUE(request.addsPunctuation);
  EXPECT_TRUE(request.requiresOnDeviceRecognition);
  EXPECT_TRUE(extractedFiles().empty());
  EXPECT_TRUE(std::filesystem::exists(clip));

  // Skipping here marks the whole test as skipped, but the checks above have already run by then.
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::videoWithAudioMP4);
  await(generator(service).generateSubtitles(Url::fileURL(media), "en_US", AISubtitleEngineChoice::appleSpeech));
  ASSERT_EQ(recognizer->requests().size(), 2u);
  const std::string extracted = recognizer->requests()[1].audioPath;
  EXPECT_EQ(std::filesystem::path(extracted).parent_path().string(),
            platform::PerUserTemporaryRoot::location("StrevioAI"));
  EXPECT_TRUE(std::filesystem::path(extracted).filename().string().starts_with("extract-"));
  EXPECT_EQ(std::filesystem::path(extracted).extension().string(), ".m4a");
  // The script saw this file during recognition, so its absence now shows that it was deleted
  // after use and not earlier.
  EXPECT_FALSE(std::filesystem::exists(extracted));

  // A file that cannot be exported fails the extraction.
  const std::string notMedia = home_.root().write("notes.mp4", "plain text");
  const AISubtitleError error = awaitError(
      generator(service).generateSubtitles(Url::fileURL(notMedia), "en_US", AISubtitleEngineChoice::appleSpeech));
  // Only the case and the file name are compared, as the rest of the payload is free text. The
  // request count stays at 2 because a failed extraction never gets to the recogniser.
  EXPECT_EQ(error.errorCase(), AISubtitleError::Case::audioExtractionFailed);
  EXPECT_NE(error.payload().find("notes.mp4"), std::string::npos) << error.payload();
  EXPECT_EQ(recognizer->requests().size(), 2u);
}

TEST_F(AISubtitleSpeechTests, ThePermissionIsAskedForUnlessAlreadyGranted) {
  const auto recognizer = scripted([](const SpeechRecognitionRequest&, const Handler& handler,
                                      std::vector<std::thread>&) { handler(test::spokenResult(true), std::nullopt); });
  const std::string audio = audioFile();
  // The first row sets an answer of "denied" that must not matter, since a granted permission is
  // not asked for again. The last row shows that an earlier refusal does not stop a new request.
  const struct {
    platform::SpeechAuthorizationStatus status;
    platform::SpeechAuthorizationStatus answer;
    int requests;
    bool granted;
  } rows[] = {
      {platform::SpeechAuthorizationStatus::authorized, platform::SpeechAuthorizationStatus::denied, 0, true},
      {platform::SpeechAuthorizationStatus::notDetermined, platform::SpeechAuthorizationStatus::authorized, 1, true},
      {platform::SpeechAuthorizationStatus::notDetermined, platform::SpeechAuthorizationStatus::denied, 1, false},
      {platform::SpeechAuthorizationStatus::denied, platform::SpeechAuthorizationStatus::restricted, 1, false},
  };
  for (const auto& row : rows) {
    // A new service for each row starts the request counter at zero; the recogniser keeps no
    // permission state and is shared.
    const auto service = std::make_shared<test::FakeSpeechService>(recognizer);
    service->status = row.status;
    service->answer = row.answer;
    ProgressLog progress;
    if (row.granted) {
      EXPECT_NO_THROW(
          await(generator(service).generateSubtitles(Url::fileURL(audio), "en_US", AISubtitleEngineChoice::appleSpeech,
                                                     std::nullopt, nullptr, progress.handler())));
    } else {
      EXPECT_EQ(awaitError(generator(service).generateSubtitles(Url::fileURL(audio), "en_US",
                                                                AISubtitleEngineChoice::appleSpeech, std::nullopt,
                                                                nullptr, progress.handler())),
                AISubtitleError::speechPermissionDenied());
      // A single report proves that the run stopped at the permission, before any audio was
      // touched.
      EXPECT_EQ(progress.all(), (std::vector<AISubtitleProgress>{{0.08, "Requesting Apple Speech permission...",
                                                                  "Apple Konuşma Tanıma izni isteniyor...", 0}}));
    }
    EXPECT_EQ(service->authorizationRequests, row.requests);
  }
}

}  // namespace
}  // namespace strevio
