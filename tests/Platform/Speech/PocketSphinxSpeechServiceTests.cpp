#include "Platform/Speech/PocketSphinxSpeechService.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Speech/PocketSphinxSpeechRecognizer.h"
#include "Platform/Speech/SpeechRecognitionService.h"
#include "tests/Platform/Speech/SpeechFixture.h"
#include "tests/Platform/Speech/SpeechTestSupport.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

// The count is read right after the call with no wait, so the answer has to be given before
// requestAuthorization returns.
TEST(PocketSphinxSpeechServiceTests, GrantsThePermissionWithoutAPrompt) {
  PocketSphinxSpeechService service;
  EXPECT_EQ(service.authorizationStatus(), SpeechAuthorizationStatus::authorized);
  std::atomic<int> answers = 0;
  service.requestAuthorization([&](SpeechAuthorizationStatus status) {
    EXPECT_EQ(status, SpeechAuthorizationStatus::authorized);
    ++answers;
  });
  EXPECT_EQ(answers.load(), 1);
}

TEST(PocketSphinxSpeechServiceTests, OffersARecognizerForEnglishLocalesOnly) {
  // The language part must be exactly "en" in either case, alone or followed by a separator:
  // "EN_us" passes, while "eng" and "_en" do not although they contain the letters.
  const struct {
    const char* locale;
    bool supported;
  } rows[] = {{"en", true},          {"en_US", true},  {"en-GB", true}, {"EN_us", true},
              {"en_US.UTF-8", true}, {"tr_TR", false}, {"tr", false},   {"de-DE", false},
              {"", false},           {"eng", false},   {"e", false},    {"_en", false}};
  PocketSphinxSpeechService service;
  for (const auto& row : rows) {
    EXPECT_EQ(PocketSphinxSpeechService::supportsLocale(row.locale), row.supported) << row.locale;
    // An unsupported locale gives a null recognizer rather than one that fails later, and this
    // must agree with supportsLocale for each row.
    const std::shared_ptr<SpeechRecognizer> recognizer = service.recognizer(row.locale);
    EXPECT_EQ(recognizer != nullptr, row.supported) << row.locale;
    if (recognizer) {
      // The identifier comes back as it was passed, not normalised: "EN_us" stays "EN_us".
      EXPECT_EQ(recognizer->localeIdentifier(), row.locale);
      EXPECT_TRUE(recognizer->supportsOnDeviceRecognition());
    }
  }
}

TEST(PocketSphinxSpeechServiceTests, TheRecognizerIsAvailableOnlyWithItsWholeModel) {
  // This one uses the default model folder, so it needs the real model installed on the machine
  // that runs the tests.
  EXPECT_TRUE(PocketSphinxSpeechService().recognizer("en_US")->isAvailable());
  strevio::test::TemporaryDirectory folder;
  EXPECT_FALSE(PocketSphinxSpeechService(folder.path()).recognizer("en_US")->isAvailable());
  // The files are empty, so availability is a matter of their presence and not of their content.
  // With two of the three it must still be false; the dictionary completes the set.
  folder.write("en-us/mdef", "");
  folder.write("en-us.lm.bin", "");
  EXPECT_FALSE(PocketSphinxSpeechService(folder.path()).recognizer("en_US")->isAvailable());
  folder.write("cmudict-en-us.dict", "");
  EXPECT_TRUE(PocketSphinxSpeechService(folder.path()).recognizer("en_US")->isAvailable());
}

// Two calls must give the same object, and its dynamic type shows which backend was chosen.
TEST(PocketSphinxSpeechServiceTests, TheSharedServiceIsTheOnDeviceBackend) {
  const std::shared_ptr<SpeechRecognitionService> shared = SpeechRecognitionService::shared();
  EXPECT_EQ(shared, SpeechRecognitionService::shared());
  EXPECT_NE(dynamic_cast<PocketSphinxSpeechService*>(shared.get()), nullptr);
}

TEST(PocketSphinxSpeechServiceTests, ShowsDecoderWordsWithoutFillersOrPronunciationNumbers) {
  // An empty result means that the word is not shown. A number in brackets is cut only from the
  // end of a word: "that(2)" becomes "that", but "(2)" has no word before it and "a(b)c" does not
  // end in a bracket, so both stay whole.
  const struct {
    const char* word;
    const char* shown;
  } rows[] = {{"hello", "hello"}, {"that(2)", "that"}, {"<s>", ""},        {"</s>", ""},
              {"<sil>", ""},      {"[NOISE]", ""},     {"[SPEECH]", ""},   {"++UH++", ""},
              {"", ""},           {"(2)", "(2)"},      {"don't", "don't"}, {"a(b)c", "a(b)c"}};
  for (const auto& row : rows) EXPECT_EQ(PocketSphinxSpeechRecognizer::displayWord(row.word), row.shown) << row.word;
}

// The real decoder on synthesised speech.
TEST(PocketSphinxSpeechRecognizerTests, RecognisesSpokenEnglishWithTimesInsideTheSpeech) {
  STREVIO_SPOKEN_SAMPLE_OR_SKIP(sample);
  strevio::test::RecognitionCollector collector;
  const auto recognizer = PocketSphinxSpeechService().recognizer("en_US");
  SpeechRecognitionRequest request;
  request.audioPath = sample.mp4Path;
  recognizer->recognize(request, collector.handler());
  // Results arrive through the handler, so nothing is read before the collector has seen the end.
  ASSERT_TRUE(collector.waitForEnd());
  ASSERT_TRUE(collector.errors().empty()) << collector.errors().front().what();
  const std::vector<SpeechRecognitionResult> results = collector.results();
  ASSERT_FALSE(results.empty());
  ASSERT_TRUE(results.back().isFinal);
  // Only the last result may be final. The condition is written i + 1 < size because size - 1
  // would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_FALSE(results[i].isFinal);

  std::set<std::string> heard;
  for (const SpeechSegment& segment : results.back().segments) {
    heard.insert(segment.text);
    // Times are in seconds of the audio file. The 0.3 on either side allows for the decoder
    // placing a word's edges slightly outside the measured speech.
    EXPECT_GE(segment.timestamp, sample.speechStart - 0.3) << segment.text;
    EXPECT_LE(segment.timestamp + segment.duration, sample.speechEnd + 0.3) << segment.text;
    EXPECT_GT(segment.duration, 0) << segment.text;
  }
  int found = 0;
  for (const char* word : strevio::test::kSpokenWords) found += heard.contains(word) ? 1 : 0;
  // Synthesised speech is not always heard exactly, so four of the expected words are enough;
  // their order and any extra words don't matter.
  EXPECT_GE(found, 4) << "heard " << results.back().segments.size() << " words";
}

TEST(PocketSphinxSpeechRecognizerTests, DeliversPartialResultsAfterEachUtteranceWhenAsked) {
  STREVIO_SPOKEN_SAMPLE_OR_SKIP(sample);
  // The sentence twice with two seconds between: two utterances.
  strevio::test::TemporaryDirectory folder;
  const std::string twice = folder.file("twice.m4a");
  // The same recording is opened as two inputs. The first gets two seconds of silence added to its
  // end and the second is joined after it, so a word of the second copy starts later than 2.0
  // seconds, however short the sentence is.
  ASSERT_TRUE(strevio::test::runFFmpeg({"-i", sample.wavPath, "-i", sample.wavPath, "-filter_complex",
                                        "[0:a]apad=pad_dur=2[first];[first][1:a]concat=n=2:v=0:a=1[a]", "-map", "[a]",
                                        "-c:a", "aac", twice}));
  // The same audio runs with and without partial results, so the difference in the number of
  // results comes from the flag alone.
  for (const bool partial : {true, false}) {
    strevio::test::RecognitionCollector collector;
    SpeechRecognitionRequest request;
    request.audioPath = twice;
    request.shouldReportPartialResults = partial;
    PocketSphinxSpeechService().recognizer("en")->recognize(request, collector.handler());
    ASSERT_TRUE(collector.waitForEnd());
    const std::vector<SpeechRecognitionResult> results = collector.results();
    ASSERT_FALSE(results.empty());
    ASSERT_TRUE(results.back().isFinal);
    if (!partial) {
      // Without partial results two utterances still give one result, the final one.
      EXPECT_EQ(results.size(), 1u);
      continue;
    }
    // At least one partial result must come before the final one.
    ASSERT_GE(results.size(), 2u);
    // Each partial result holds every word so far; the final one holds them all.
    for (std::size_t i = 0; i + 1 < results.size(); ++i) {
      const auto& now = results[i].segments;
      const auto& later = results[i + 1].segments;
      // This has to stop the test when it fails: the comparison below takes no end for the later
      // list and would read past it if that list were shorter.
      ASSERT_LE(now.size(), later.size());
      // Segments are compared whole, so words already delivered may not be changed afterwards; new
      // ones are only added at the end.
      EXPECT_TRUE(std::equal(now.begin(), now.end(), later.begin()));
    }
    // Words of the second sentence lie after the pause.
    EXPECT_GT(results.back().segments.back().timestamp, 2.0);
  }
}

TEST(PocketSphinxSpeechRecognizerTests, ReportsAudioThatCannotBeReadAsAnError) {
  strevio::test::TemporaryDirectory folder;
  // Two ways to be unreadable: a path where no file exists, and a file that exists but holds plain
  // text under an audio name.
  const struct {
    std::string path;
  } rows[] = {{folder.file("missing.m4a")}, {folder.write("notes.m4a", "not audio at all")}};
  for (const auto& row : rows) {
    strevio::test::RecognitionCollector collector;
    PocketSphinxSpeechService().recognizer("en_US")->recognize({.audioPath = row.path}, collector.handler());
    ASSERT_TRUE(collector.waitForEnd());
    EXPECT_TRUE(collector.results().empty());
    // The failure has to come through the handler, exactly once and with no result before it.
    ASSERT_EQ(collector.errors().size(), 1u);
    EXPECT_EQ(collector.errors()[0].reason(), SpeechRecognitionError::Reason::audioUnreadable);
    // Takes the part after the last slash, such as "notes.m4a", which the message must contain so
    // that a user can tell which file failed.
    const std::string name = row.path.substr(row.path.rfind('/') + 1);
    EXPECT_NE(std::string(collector.errors()[0].what()).find(name), std::string::npos) << collector.errors()[0].what();
  }
}

TEST(PocketSphinxSpeechRecognizerTests, AMissingModelIsAnError) {
  STREVIO_SPOKEN_SAMPLE_OR_SKIP(sample);
  strevio::test::TemporaryDirectory folder;
  // Only the language model is there. The recognizer is still handed out, and the gap shows as an
  // error when recognition is asked for.
  folder.write("en-us.lm.bin", "");
  strevio::test::RecognitionCollector collector;
  // The audio is the good sample, so the missing model files are what is left to fail.
  PocketSphinxSpeechService(folder.path())
      .recognizer("en_US")
      ->recognize({.audioPath = sample.wavPath}, collector.handler());
  ASSERT_TRUE(collector.waitForEnd());
  ASSERT_EQ(collector.errors().size(), 1u);
  EXPECT_EQ(collector.errors()[0].reason(), SpeechRecognitionError::Reason::modelUnavailable);
}

TEST(PocketSphinxSpeechRecognizerTests, ACancelledTaskEndsWithACancelledError) {
  STREVIO_SPOKEN_SAMPLE_OR_SKIP(sample);
  strevio::test::RecognitionCollector collector;
  const auto task =
      PocketSphinxSpeechService().recognizer("en_US")->recognize({.audioPath = sample.wavPath}, collector.handler());
  // Cancelled straight after the start, so the decoder may have done little or nothing yet. The
  // task must still report an end, or the wait below would fail.
  task->cancel();
  ASSERT_TRUE(collector.waitForEnd());
  EXPECT_TRUE(task->isCancelled());
  ASSERT_EQ(collector.errors().size(), 1u);
  EXPECT_EQ(collector.errors()[0].reason(), SpeechRecognitionError::Reason::cancelled);
  // Cancelling must not lead to a second end, for example one from the cancel and another from the
  // work that was stopped.
  EXPECT_EQ(collector.ends(), 1);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Commands that recognise no speech should not pay for loading the recogniser's libraries.
TEST(PocketSphinxSpeechLinkTests, TheCommandLineToolDoesNotLoadTheRecognizer) {
  strevio::test::expectDoesNotNeed(strevio::test::strevioBinary(), "sphinx");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(PocketSphinxSpeechRecognizerTests, RecognitionsRunAtTheSameTimeEachWithItsOwnDecoder) {
  STREVIO_SPOKEN_SAMPLE_OR_SKIP(sample);
  const auto recognizer = PocketSphinxSpeechService().recognizer("en_US");
  std::vector<strevio::test::RecognitionCollector> collectors(3);
  // All three are started before any is waited for, so they can overlap. They share one
  // recognizer, and each collector receives only its own run.
  for (strevio::test::RecognitionCollector& collector : collectors) {
    recognizer->recognize({.audioPath = sample.mp4Path}, collector.handler());
  }
  std::vector<SpeechSegment> first;
  for (strevio::test::RecognitionCollector& collector : collectors) {
    ASSERT_TRUE(collector.waitForEnd());
    ASSERT_TRUE(collector.errors().empty());
    // Taking the last result relies on the checks above: the run has ended and reported no error.
    const std::vector<SpeechSegment> heard = collector.results().back().segments;
    EXPECT_FALSE(heard.empty());
    // The same audio gives the same words and times in every run.
    if (first.empty()) first = heard;
    // The first run sets the reference and is compared with itself; the later two must match it in
    // words and times. Decoder state shared between runs could show up here as a difference.
    EXPECT_EQ(heard, first);
  }
}

}  // namespace
}  // namespace platform
