/*
 * Feeds synthetic 440 Hz tones and silences to the pause splitter and checks where the utterances
 * it returns begin and end. Tests build a buffer piece by piece with append, hand it whole to
 * split, and turn sample positions back into seconds with startOf and endOf. Positions count from
 * the start of the buffer, so an expected time is the sum of the lengths appended before it.
 */
#include "Platform/Speech/SpeechPauseSplitter.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

using Utterance = SpeechPauseSplitter::Utterance;
constexpr std::size_t kRate = 16000;

// Appends a tone (or silence at amplitude 0) of the given length.
void append(std::vector<int16_t>& samples, double seconds, double amplitude) {
  // The fraction of a sample is dropped: 0.05 s gives 800 samples.
  const auto count = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < count; ++i) {
    // The phase restarts at 0 with each call. The amplitude must stay within 32767 for the cast to
    // hold; 32000 is the largest used here.
    samples.push_back(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 440 * static_cast<double>(i) / kRate)));
  }
}

double startOf(const Utterance& u) { return static_cast<double>(u.firstSample) / kRate; }
double endOf(const Utterance& u) { return static_cast<double>(u.firstSample + u.sampleCount) / kRate; }

TEST(SpeechPauseSplitterTests, SilenceAndEmptyAudioHoldNoUtterance) {
  EXPECT_TRUE(SpeechPauseSplitter::split({}).empty());
  std::vector<int16_t> silence;
  append(silence, 3, 0);
  EXPECT_TRUE(SpeechPauseSplitter::split(silence).empty());
  // Faint hiss below the floor is silence too.
  std::vector<int16_t> hiss;
  // A peak of 30 must count as silence, yet the peak of 300 in the quiet-speaker test must count
  // as speech, which bounds the floor from both sides.
  append(hiss, 3, 30);
  EXPECT_TRUE(SpeechPauseSplitter::split(hiss).empty());
}

TEST(SpeechPauseSplitterTests, CutsInTheMiddleOfPausesOfAtLeastFourTenths) {
  // The rows keep clear of 0.4 itself: 0.3 must not cut, 0.5 must.
  const struct {
    double pause;
    std::size_t utterances;
  } rows[] = {{0.2, 1}, {0.3, 1}, {0.5, 2}, {1.0, 2}};
  for (const auto& row : rows) {
    std::vector<int16_t> samples;
    append(samples, 1, 0);
    append(samples, 1, 8000);
    append(samples, row.pause, 0);
    append(samples, 1, 8000);
    append(samples, 1, 0);
    const std::vector<Utterance> utterances = SpeechPauseSplitter::split(samples);
    ASSERT_EQ(utterances.size(), row.utterances) << "pause " << row.pause;
    // Every sound lies inside an utterance, with some quiet kept around it.
    EXPECT_LT(startOf(utterances.front()), 1.0);
    // The second tone ends at 3 s plus the pause: with a pause of 0.5 the end must lie past 3.49.
    EXPECT_GT(endOf(utterances.back()), 3.0 + row.pause - 0.01);
    if (row.utterances == 2) {
      // The pause begins at 2.0, so one of 0.5 s is cut near 2.25.
      EXPECT_NEAR(endOf(utterances[0]), 2.0 + row.pause / 2, 0.02);
      EXPECT_EQ(utterances[0].firstSample + utterances[0].sampleCount, utterances[1].firstSample);
    }
  }
}

TEST(SpeechPauseSplitterTests, QuietSpeakersAreJudgedAgainstTheirOwnLoudestFrame) {
  std::vector<int16_t> samples;
  append(samples, 1, 300);
  append(samples, 1, 0);
  append(samples, 1, 300);
  EXPECT_EQ(SpeechPauseSplitter::split(samples).size(), 2u);
}

TEST(SpeechPauseSplitterTests, LongSpeechWithoutPauseIsCutIntoPiecesOfAtMostThirtySeconds) {
  std::vector<int16_t> samples;
  append(samples, 75, 8000);
  const std::vector<Utterance> utterances = SpeechPauseSplitter::split(samples);
  // 75 s in pieces of at most 30 s needs three or more.
  ASSERT_GE(utterances.size(), 3u);
  std::size_t covered = 0;
  for (const Utterance& u : utterances) {
    // Pieces must follow each other with neither gap nor overlap.
    EXPECT_EQ(u.firstSample, covered);
    EXPECT_LE(u.sampleCount, 30 * kRate);
    covered += u.sampleCount;
  }
  EXPECT_EQ(covered, samples.size());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(SpeechPauseSplitterTests, ASingleBangDoesNotSilenceTheRest) {
  std::vector<int16_t> samples;
  append(samples, 0.05, 32000);
  append(samples, 1, 0);
  // These tones have 1/80 of the bang's amplitude, so a threshold tied to the single loudest frame
  // could lose them.
  append(samples, 2, 400);
  append(samples, 1, 0);
  append(samples, 2, 400);
  append(samples, 1, 0);
  const std::vector<Utterance> utterances = SpeechPauseSplitter::split(samples);
  // The bang itself, then the tones at 1.05 to 3.05 s and 4.05 to 6.05 s.
  ASSERT_EQ(utterances.size(), 3u);
  EXPECT_LT(startOf(utterances[1]), 1.05);
  EXPECT_GT(endOf(utterances[1]), 3.05);
  EXPECT_GT(endOf(utterances[2]), 6.05);
}

}  // namespace
}  // namespace platform
