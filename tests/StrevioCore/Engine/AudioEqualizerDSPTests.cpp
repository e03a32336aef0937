/*
 * Runs short sample buffers through an equalizer DSP and compares the results with computed
 * values, a second instance or the untouched input. A config chooses the stages: preamp, bands,
 * night compressor, delay, balance and mono downmix, with a soft clipper limiting the output. The
 * DSP derives its coefficients and delay rings from the config and the stream format, and keeps
 * filter, envelope and delay memory from call to call. Two instances therefore match only when
 * they start from the same state and get the same samples.
 */
#include "StrevioCore/Engine/AudioEqualizerDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace strevio {
namespace {

constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

// The defaults leave each stage without effect, so a test spells out just the settings it is
// about.
AudioEqualizerConfig config(bool enabled = false, double preamp = 1, std::vector<double> bands = {},
                            bool night = false, double delayMs = 0, double balance = 0, bool mono = false) {
  return AudioEqualizerConfig(enabled, preamp, std::move(bands), AudioEqualizerPreset::custom, night, delayMs, balance,
                              mono);
}

// The index must be below 10, the number of bands; it is not checked here.
std::vector<double> band(std::size_t index, double gain) {
  std::vector<double> bands(10, 0.0);
  bands[index] = gain;
  return bands;
}

// Compares bytes and not values, since NaN differs from itself under == and a change from 0 to -0
// would go unnoticed.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A sine with a peak of 0.8, which stays under the soft clipper's knee at 0.85, so a chain with no
// other effect can return it bit for bit.
std::vector<float> ramp(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = 0.8f * std::sin(0.37f * static_cast<float>(i));
  return samples;
}

TEST(AudioEqualizerDSP, ABypassedConfigurationLeavesEverySampleAlone) {
  // Bands set but the equalizer off, preamp at 1.01, delay below 1 ms, balance within 0.01: no effect.
  for (const AudioEqualizerConfig& bypassed :
       {AudioEqualizerConfig::neutral(), config(false, 1.01, band(3, 12), true, 0.99, 0.01, false),
        config(true, 1, band(5, 0.05), false)}) {
    ASSERT_TRUE(bypassed.isBypassed());
    AudioEqualizerDSP dsp(48000, 2, bypassed);
    std::vector<float> left = ramp(256), right = ramp(256), interleaved = ramp(512);
    // NaN and infinity show that the samples are left alone entirely: a running chain would take
    // them as silence.
    left[10] = nanf;
    interleaved[3] = std::numeric_limits<float>::infinity();
    const std::vector<float> leftBefore = left, rightBefore = right, interleavedBefore = interleaved;
    float* const channels[] = {left.data(), right.data()};
    dsp.processNonInterleaved(channels, 256);
    dsp.processChannel(0, left.data(), 256);
    dsp.processInterleaved(interleaved.data(), 256, 2);
    EXPECT_TRUE(bitIdentical(left, leftBefore));
    EXPECT_TRUE(bitIdentical(right, rightBefore));
    EXPECT_TRUE(bitIdentical(interleaved, interleavedBefore));
  }
}

TEST(AudioEqualizerDSP, PreampActsEvenWhenTheEqualizerIsOff) {
  // The 12 dB band and the night flag are set but must stay idle while the equalizer is off. With
  // the night make-up gain of 1.45, 0.1 would come out as 0.29 instead of 0.2.
  AudioEqualizerDSP dsp(48000, 1, config(false, 2, band(5, 12), true));
  EXPECT_TRUE(dsp.activeBandIndices().empty());
  std::vector<float> samples{0.1f, -0.2f, 0.4f, 1.0f, -1.0f};
  dsp.processChannel(0, samples.data(), 5);
  EXPECT_FLOAT_EQ(samples[0], 0.2f);
  EXPECT_FLOAT_EQ(samples[1], -0.4f);
  EXPECT_FLOAT_EQ(samples[2], 0.8f);  // below the knee: no compression, no clipping
  // Doubling 1.0 gives 2.0, past the knee at 0.85; tanh squeezes the excess into the remaining
  // 0.15, ending just under 1. The curve is symmetric, so -1.0 gives the negated value.
  const float clipped = static_cast<float>(0.85 + 0.15 * std::tanh((2.0 - 0.85) / 0.15));
  EXPECT_EQ(samples[3], clipped);
  EXPECT_EQ(samples[4], -clipped);
  EXPECT_NEAR(clipped, 1.0, 1e-6);
}

TEST(AudioEqualizerDSP, TheSoftClipperNeverExceedsOne) {
  AudioEqualizerDSP dsp(48000, 1, config(true, 3, std::vector<double>(10, 12.0)));
  // The largest float times the preamp of 3 is beyond the float range, so the output must stay
  // finite even where the gain alone would overflow.
  std::vector<float> samples{2.0f, -2.0f, 1000.0f, -1e30f, 0.9f, std::numeric_limits<float>::max()};
  dsp.processChannel(0, samples.data(), static_cast<int>(samples.size()));
  for (const float sample : samples) {
    EXPECT_TRUE(std::isfinite(sample));
    EXPECT_LE(std::fabs(sample), 1.0f);
  }
}

TEST(AudioEqualizerDSP, ActiveBandsAndTheirCoefficients) {
  struct Row {
    double rate;
    std::vector<double> bands;
    std::vector<int> active;
  };
  // A band counts when its gain is more than 0.05 dB from zero in either direction; exactly 0.05
  // is left out.
  const Row rows[] = {
      {48000, band(2, 0.05), {}},
      {48000, band(2, -0.05), {}},
      {48000, band(2, 0.06), {2}},
      {48000, {3, 0, 0, -0.04, 0, -6, 0, 0, 0, 12}, {0, 5, 9}},
      {32000, band(9, 12), {9}},  // listed, but above 0.48 of the rate: identity
  };
  for (const Row& row : rows) {
    const AudioEqualizerDSP dsp(row.rate, 2, config(true, 1, row.bands));
    EXPECT_EQ(std::vector<int>(dsp.activeBandIndices().begin(), dsp.activeBandIndices().end()), row.active);
    for (std::size_t i = 0; i < 10; ++i) {
      // Bands that are not listed must hold identity coefficients. The 32000 Hz row differs: its
      // limit is 0.48 x 32000 = 15360 Hz, so peakingEQ itself has to give identity for the 16 kHz
      // band.
      const bool listed = std::fabs(row.bands[i]) > 0.05;
      const BiquadCoefficients expected =
          listed ? BiquadCoefficients::peakingEQ(row.rate, AudioEqualizerConfig::bandFrequenciesHz[i], row.bands[i], 1.414)
                 : BiquadCoefficients::identity();
      EXPECT_EQ(dsp.bandCoefficients()[i], expected) << i;
    }
  }
  // At 32 kHz a 16 kHz boost leaves the signal as it is.
  AudioEqualizerDSP high(32000, 1, config(true, 1, band(9, 12)));
  EXPECT_EQ(high.bandCoefficients()[9], BiquadCoefficients::identity());
  std::vector<float> samples = ramp(64);
  const std::vector<float> before = samples;
  high.processChannel(0, samples.data(), 64);
  EXPECT_TRUE(bitIdentical(samples, before));
}

TEST(AudioEqualizerDSP, BalanceOnlyAttenuatesTheOtherSide) {
  struct Row {
    int channels;
    double balance;
    double leftGain, rightGain;
  };
  // A positive balance scales the left side by 1 - balance, a negative one the right side by 1 +
  // balance, so -0.25 gives 1 and 0.75. A single channel ignores it.
  const Row rows[] = {{2, 0.5, 0.5, 1}, {2, -1, 1, 0}, {2, 1, 0, 1}, {2, -0.25, 1, 0.75}, {1, 0.5, 1, 1}};
  for (const Row& row : rows) {
    AudioEqualizerDSP dsp(48000, row.channels, config(false, 1, {}, false, 0, row.balance));
    std::vector<float> left(8, 0.5f), right(8, 0.5f);
    float* const channels[] = {left.data(), right.data()};
    dsp.processNonInterleaved(channels, 8);
    EXPECT_FLOAT_EQ(left[7], static_cast<float>(0.5 * row.leftGain)) << row.balance;
    EXPECT_FLOAT_EQ(right[7], row.channels == 1 ? 0.5f : static_cast<float>(0.5 * row.rightGain)) << row.balance;
  }
  // A third channel is never balanced.
  AudioEqualizerDSP surround(48000, 3, config(false, 1, {}, false, 0, 1));
  std::vector<float> frame{0.5f, 0.5f, 0.5f};
  surround.processInterleaved(frame.data(), 1, 3);
  EXPECT_EQ(frame, (std::vector<float>{0.0f, 0.5f, 0.5f}));
}

TEST(AudioEqualizerDSP, MonoDownmixAveragesChannelsZeroAndOneOnly) {
  // Both channels receive (1 + 0) / 2 = 0.5. The two inputs must be read before either is
  // overwritten, or the second average would use the first result.
  AudioEqualizerDSP stereo(48000, 2, config(false, 1, {}, false, 0, 0, true));
  std::vector<float> left(4, 1.0f), right(4, 0.0f);
  float* const channels[] = {left.data(), right.data()};
  stereo.processNonInterleaved(channels, 4);
  EXPECT_EQ(left, std::vector<float>(4, 0.5f));
  EXPECT_EQ(right, std::vector<float>(4, 0.5f));

  AudioEqualizerDSP six(48000, 6, config(false, 1, {}, false, 0, 0, true));
  std::vector<float> frames{1.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.0f, -0.5f, 0.5f, 0.6f, 0.7f, 0.8f};
  six.processInterleaved(frames.data(), 2, 6);
  EXPECT_EQ(frames, (std::vector<float>{0.5f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f, -0.25f, -0.25f, 0.5f, 0.6f, 0.7f, 0.8f}));

  // One channel processed: nothing to mix it with.
  AudioEqualizerDSP mono(48000, 1, config(false, 1, {}, false, 0, 0, true));
  std::vector<float> a(2, 0.75f), b(2, 0.0f);
  float* const pair[] = {a.data(), b.data()};
  mono.processNonInterleaved(pair, 2);
  EXPECT_EQ(a, std::vector<float>(2, 0.75f));
  EXPECT_EQ(b, std::vector<float>(2, 0.0f));
}

TEST(AudioEqualizerDSP, DelayRingSizes) {
  struct Row {
    double rate;
    double delayMs;
    int samples;
    int capacity;
  };
  // The delay is rate x ms / 1000, rounded to whole samples. The nonzero capacities fit rate x
  // 2.05 + 16, for example 44100 x 2.05 + 16 = 90421, so they follow the rate and not the chosen
  // delay, and have room for 2000 ms.
  const Row rows[] = {
      {48000, 0.5, 0, 0},  // below 1 ms: no delay and no ring
      {48000, 2000, 96000, 98416},
      {44100, 10, 441, 90421},
      {8000, 1, 8, 16416},
      {48000, 0.0104166 * 1000, 500, 98416},  // 499.9968 rounds to 500
  };
  for (const Row& row : rows) {
    const AudioEqualizerDSP dsp(row.rate, 2, config(false, 1, {}, false, row.delayMs));
    EXPECT_EQ(dsp.delaySamples(), row.samples) << row.delayMs;
    EXPECT_EQ(dsp.delayCapacity(), row.capacity) << row.delayMs;
    EXPECT_EQ(dsp.delayBufferCount(), row.capacity ? 2u : 0u);
  }
}

TEST(AudioEqualizerDSP, AnImpulseIsDelayedAcrossTwoCalls) {
  AudioEqualizerDSP dsp(48000, 2, config(false, 1, {}, false, 10));  // 480 samples
  ASSERT_EQ(dsp.delaySamples(), 480);
  std::vector<float> first(300, 0.0f), second(300, 0.0f);
  first[0] = 0.5f;
  dsp.processChannel(0, first.data(), 300);
  dsp.processChannel(0, second.data(), 300);
  EXPECT_EQ(first, std::vector<float>(300, 0.0f));
  // The delay of 480 minus the 300 samples of the first call leaves index 180, which works only if
  // the ring and its position carry over between calls.
  for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(second[i], i == 180 ? 0.5f : 0.0f) << i;

  // Interleaved: each channel has its own ring.
  AudioEqualizerDSP stereo(8000, 2, config(false, 1, {}, false, 1));  // 8 samples
  std::vector<float> frames(40, 0.0f);
  frames[0] = 0.25f;  // left, frame 0
  frames[3] = -0.25f;  // right, frame 1
  stereo.processInterleaved(frames.data(), 20, 2);
  for (std::size_t i = 0; i < 40; ++i) {
    // Eight frames later means 16 floats later: left moves from index 0 to 16, right from 3 to 19.
    EXPECT_EQ(frames[i], i == 16 ? 0.25f : (i == 19 ? -0.25f : 0.0f)) << i;
  }
}

TEST(AudioEqualizerDSP, ANonFiniteSampleIsTakenAsSilence) {
  for (const float bad : {nanf, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    // The filters and the envelope build on their own past values, so one NaN let in would spoil
    // the samples after it. The second buffer checks that this memory stayed finite.
    AudioEqualizerDSP dsp(48000, 1, config(true, 1.5, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, true, 5));
    std::vector<float> samples = ramp(2048);
    samples[100] = bad;
    dsp.processChannel(0, samples.data(), 2048);
    std::vector<float> more = ramp(2048);
    dsp.processChannel(0, more.data(), 2048);
    for (const float sample : samples) ASSERT_TRUE(std::isfinite(sample)) << bad;
    for (const float sample : more) ASSERT_TRUE(std::isfinite(sample)) << bad;

    // The bad sample came out as a processed 0 would: the same as a twin fed 0 there.
    AudioEqualizerDSP twin(48000, 1, config(true, 1.5, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, true, 5));
    std::vector<float> reference = ramp(2048);
    reference[100] = 0;
    twin.processChannel(0, reference.data(), 2048);
    EXPECT_TRUE(bitIdentical(samples, reference));
  }
}

TEST(AudioEqualizerDSP, ConfigureAdaptsToTheStreamFormat) {
  // Out-of-range formats are pulled to a limit: 100 Hz becomes 8000 and 40 channels become 16. NaN
  // has no nearest limit and takes the lowest rate.
  AudioEqualizerDSP dsp(100, 40, config(true, 1, band(5, 6), false, 100));
  EXPECT_EQ(dsp.sampleRate(), 8000);
  EXPECT_EQ(dsp.channelCount(), 16);
  AudioEqualizerDSP none(std::numeric_limits<double>::quiet_NaN(), 0, AudioEqualizerConfig::neutral());
  EXPECT_EQ(none.sampleRate(), 8000);
  EXPECT_EQ(none.channelCount(), 1);
  AudioEqualizerDSP huge(std::numeric_limits<double>::infinity(), 2, config(false, 1, {}, false, 2000));
  EXPECT_EQ(huge.sampleRate(), AudioEqualizerDSP::maximumSampleRate);

  // A new rate recomputes the coefficients and resizes the rings, as both depend on samples per
  // second; the config is kept.
  dsp.configure(48000, 2);
  EXPECT_EQ(dsp.sampleRate(), 48000);
  EXPECT_EQ(dsp.channelCount(), 2);
  EXPECT_EQ(dsp.delayCapacity(), 98416);
  EXPECT_EQ(dsp.bandCoefficients()[5], BiquadCoefficients::peakingEQ(48000, 1000, 6, 1.414));

  dsp.configure(48000.9, 2);  // within 1 Hz: nothing
  EXPECT_EQ(dsp.sampleRate(), 48000);
  dsp.configure(44100, 2);
  EXPECT_EQ(dsp.sampleRate(), 44100);
  EXPECT_EQ(dsp.delayCapacity(), 90421);
  EXPECT_EQ(dsp.bandCoefficients()[5], BiquadCoefficients::peakingEQ(44100, 1000, 6, 1.414));

  // A new channel count clears the filter memory: the same input then gives the same output as a fresh DSP.
  std::vector<float> warm = ramp(64);
  dsp.processChannel(0, warm.data(), 64);
  dsp.configure(44100, 1);
  AudioEqualizerDSP fresh(44100, 1, config(true, 1, band(5, 6), false, 100));
  std::vector<float> a = ramp(64), b = ramp(64);
  dsp.processChannel(0, a.data(), 64);
  fresh.processChannel(0, b.data(), 64);
  EXPECT_TRUE(bitIdentical(a, b));
}

TEST(AudioEqualizerDSP, UpdatesAndResetKeepOrClearTheState) {
  AudioEqualizerDSP dsp(48000, 1, config(true, 1, band(5, 6)));
  dsp.updateConfig(config(true, 9, band(5, 6)));  // clamped to preamp 3
  EXPECT_EQ(dsp.config().preampBoost, 3);
  EXPECT_EQ(dsp.config().bandsDB.size(), 10u);
  dsp.updateConfig(config(true, 1, band(5, 6), false, 3000));
  EXPECT_EQ(dsp.config().audioDelayMs, 2000);
  EXPECT_EQ(dsp.delaySamples(), 96000);

  // Reset: the output after a reset matches a fresh DSP's.
  std::vector<float> warm = ramp(4096);
  dsp.processChannel(0, warm.data(), 4096);
  dsp.resetState();
  AudioEqualizerDSP fresh(48000, 1, config(true, 1, band(5, 6), false, 3000));
  // The buffers must outlast the 96000-sample delay: with 100000 samples the last 4000 carry
  // filtered signal, while a shorter run from a cleared state would give just silence.
  std::vector<float> a = ramp(100000), b = ramp(100000);
  dsp.processChannel(0, a.data(), 100000);
  fresh.processChannel(0, b.data(), 100000);
  EXPECT_TRUE(bitIdentical(a, b));

  // Calls that do nothing.
  std::vector<float> samples = ramp(8);
  const std::vector<float> before = samples;
  // A mono DSP has no channel 1. The long delay is still set, so any processing would replace
  // these samples and show up in the comparison.
  dsp.processChannel(1, samples.data(), 8);
  dsp.processChannel(-1, samples.data(), 8);
  dsp.processChannel(0, samples.data(), 0);
  dsp.processInterleaved(samples.data(), 8, 0);
  dsp.processNonInterleaved({}, 8);
  EXPECT_TRUE(bitIdentical(samples, before));
}

TEST(AudioEqualizerDSP, TheNightCompressorLowersLoudPassages) {
  AudioEqualizerDSP dsp(48000, 1, config(true, 1, {}, true));
  // The loud part lasts one second so that the envelope can settle before its last sample is
  // compared.
  std::vector<float> quiet(4800, 0.1f), loud(48000, 0.8f);
  dsp.processChannel(0, quiet.data(), 4800);
  EXPECT_NEAR(quiet.back(), 0.145, 1e-6);  // below the threshold: the make-up gain alone
  dsp.processChannel(0, loud.data(), 48000);
  // Settled envelope 0.8: 1.45 x (0.8 / 0.24)^-0.58 x 0.8.
  EXPECT_NEAR(loud.back(), 1.45 * std::pow(0.8 / 0.24, -0.58) * 0.8, 1e-4);
}

}  // namespace
}  // namespace strevio
