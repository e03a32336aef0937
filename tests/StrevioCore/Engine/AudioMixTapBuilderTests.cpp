/*
 * Checks that a track gets a tap and a handle only when the tap factory succeeds, and that a built
 * tap really filters sound. A factory subclass fails chosen calls and records what it was asked
 * for. The audio test decodes a sine with FFmpeg, prepares a tap, pulls the samples through it
 * block by block and compares the level before and after in decibels. It does so for both buffer
 * layouts, with invalid samples placed in the middle.
 */
#include "StrevioCore/Engine/AudioMixTapBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using platform::AudioBuffer;
using platform::AudioBufferList;
using platform::AudioStreamFormat;

// Fails the calls whose number (from 0) is listed.
class FailingFactory : public platform::AudioProcessingTapFactory {
 public:
  // An empty list makes every call go through to the real factory.
  explicit FailingFactory(std::vector<int> failing) : failing_(std::move(failing)) {}
  platform::AudioProcessingTapCreation create(const platform::AudioProcessingTapCallbacks& callbacks,
                                              std::uint32_t flags) override {
    // Flags are recorded before the failure check, so failed calls are counted as well.
    flagsSeen.push_back(flags);
    const int call = calls++;
    for (const int failing : failing_) {
      if (failing == call) return {-4, nullptr};
    }
    // The base class is named explicitly; an unqualified call would come back to this override
    // without end.
    return AudioProcessingTapFactory::create(callbacks, flags);
  }
  int calls = 0;
  std::vector<std::uint32_t> flagsSeen;

 private:
  std::vector<int> failing_;
};

TEST(AudioMixTapBuilder, OneTapPerTrackAndNoneForAFailedTap) {
  // Only the first track's tap fails. The builder must still go on to the second, so the one
  // remaining entry belongs to track 2.
  FailingFactory factory({0});
  auto built = AudioMixTapBuilder::buildAudioMix({{1}, {2}}, AudioEqualizerConfig::neutral(), factory);
  ASSERT_TRUE(built);
  EXPECT_EQ(factory.calls, 2);
  EXPECT_EQ(factory.flagsSeen,
            std::vector<std::uint32_t>(2, platform::AudioProcessingTapFactory::creationFlagPostEffects));
  ASSERT_EQ(built->mix.inputParameters.size(), 1u);
  ASSERT_EQ(built->handles.size(), 1u);
  EXPECT_EQ(built->mix.inputParameters[0].trackID, 2);
  ASSERT_TRUE(built->mix.inputParameters[0].audioTapProcessor);

  // The tap holds the handle until it is finalized; then only the caller's reference is left.
  std::shared_ptr<AudioEqualizerTapHandle> handle = built->handles[0];
  EXPECT_EQ(handle.use_count(), 3);  // ours, the list's, the tap's
  built.reset();
  EXPECT_EQ(handle.use_count(), 1);
}

TEST(AudioMixTapBuilder, NoMixWithoutATappedTrack) {
  FailingFactory all({0, 1, 2});
  EXPECT_FALSE(AudioMixTapBuilder::buildAudioMix({{1}, {2}, {3}}, AudioEqualizerConfig::neutral(), all));
  // Every track is tried even though the earlier ones failed; only then is there no mix.
  EXPECT_EQ(all.calls, 3);
  FailingFactory none({});
  EXPECT_FALSE(AudioMixTapBuilder::buildAudioMix({}, AudioEqualizerConfig::neutral(), none));
  EXPECT_EQ(none.calls, 0);

  const auto standard = AudioMixTapBuilder::buildAudioMix({{5}, {9}}, AudioEqualizerConfig::neutral());
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard->handles.size(), 2u);
  // The lookup is by track ID and not by position: there are two entries, and 9 finds the second.
  EXPECT_NE(standard->mix.parametersForTrack(9), nullptr);
}

// Root mean square over the half-open range from..to, counted in samples and not frames. The range
// must not be empty, since its length divides the sum, and a single NaN in it makes the result
// NaN.
double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Renders decoded audio through the tap in cycles of 512 frames, as a player would.
std::vector<float> renderThroughTap(platform::AudioProcessingTap& tap, const std::vector<float>& input, int channels,
                                    bool nonInterleaved) {
  constexpr long cycle = 512;
  // The division drops an incomplete last frame, whose samples would stay zero in the output.
  const std::size_t frames = input.size() / static_cast<std::size_t>(channels);
  std::vector<float> output(input.size());
  // The buffer list below keeps raw pointers into these planes and into block, so neither may be
  // resized after the list is filled.
  std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels), std::vector<float>(cycle));
  std::vector<float> block(cycle * channels);
  AudioBufferList list;
  if (nonInterleaved) {
    // One buffer per channel, each with 512 floats or 2048 bytes. The interleaved layout uses a
    // single buffer of 4096 bytes for stereo.
    for (auto& plane : planes) list.buffers.push_back({1, cycle * 4, plane.data()});
  } else {
    list.buffers.push_back({static_cast<std::uint32_t>(channels), static_cast<std::uint32_t>(block.size() * 4),
                            block.data()});
  }
  std::size_t position = 0;
  // The source reads at the same position the loop below writes to, and only the loop advances it,
  // after copying the block out. It refers to locals of this function, so the tap needs another
  // source before it is processed again later.
  tap.setSourceAudio([&](long asked, AudioBufferList& buffers, std::uint32_t&, long& delivered) {
    // The last block can be short: 96000 frames are 187 full cycles and 256 frames more.
    const long count = std::min<long>(asked, static_cast<long>(frames - position));
    for (long f = 0; f < count; ++f) {
      for (int c = 0; c < channels; ++c) {
        const float sample = input[(position + f) * channels + c];
        if (nonInterleaved) {
          static_cast<float*>(buffers.buffers[c].data)[f] = sample;
        } else {
          static_cast<float*>(buffers.buffers[0].data)[f * channels + c] = sample;
        }
      }
    }
    delivered = count;
    return platform::audioStatusNoError;
  });
  while (position < frames) {
    long framesOut = 0;
    std::uint32_t flagsOut = 0;
    tap.process(cycle, 0, list, &framesOut, &flagsOut);
    for (long f = 0; f < framesOut; ++f) {
      for (int c = 0; c < channels; ++c) {
        output[(position + f) * channels + c] = nonInterleaved ? planes[c][f] : block[f * channels + c];
      }
    }
    position += static_cast<std::size_t>(framesOut);
    // Without progress the position would never reach the end, so a cycle that yields nothing ends
    // the loop.
    if (framesOut == 0) break;
  }
  return output;
}

TEST(AudioMixTapBuilder, ATwelveDecibelBandRaisesDecodedAudioAtItsFrequency) {
  if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing";
  const test::TemporaryDirectory folder;
  const std::string raw = folder.file("sine.raw");
  // 2 s of a 1 kHz sine (amplitude 1/8), decoded by FFmpeg to interleaved stereo float.
  ASSERT_TRUE(test::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=2", "-f", "f32le",
                               "-ac", "2", "-ar", "48000", raw}));
  std::ifstream file(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<float> input(bytes.size() / sizeof(float));
  std::memcpy(input.data(), bytes.data(), input.size() * sizeof(float));
  // Two seconds at 48000 frames per second and two channels make 192000 samples. The index ranges
  // below rely on this length.
  ASSERT_EQ(input.size(), 2u * 96000u);

  std::vector<double> bands(10, 0.0);
  bands[5] = 12;  // 1000 Hz
  const AudioEqualizerConfig boost(true, 1, bands, AudioEqualizerPreset::custom, false, 0, 0, false);
  for (const bool nonInterleaved : {false, true}) {
    auto built = AudioMixTapBuilder::buildAudioMix({{1}}, boost);
    ASSERT_TRUE(built);
    platform::AudioProcessingTap& tap = *built->mix.inputParameters[0].audioTapProcessor;
    tap.prepare(512, nonInterleaved ? AudioStreamFormat::float32NonInterleaved(48000, 2)
                                    : AudioStreamFormat::float32Interleaved(48000, 2));

    // The burst goes into a copy, because input remains the reference level and a NaN in it would
    // spoil the comparison.
    std::vector<float> burst = input;
    // A burst of NaN half way through, in both channels.
    for (std::size_t i = 2 * 48000; i < 2 * 48000 + 64; ++i) burst[i] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> output = renderThroughTap(tap, burst, 2, nonInterleaved);

    // Skip the filter's settling time after the start and after the burst.
    const double before = 20 * std::log10(rms(output, 2 * 9600, 2 * 48000) / rms(input, 2 * 9600, 2 * 48000));
    // Indexes count samples, so 2 * 57600 is frame 57600, which lies 0.2 s after the burst at
    // frame 48000. A gain of 12 dB is a factor of about 4, which lifts the amplitude from 1/8 to
    // about 1/2, still below full scale.
    const double after = 20 * std::log10(rms(output, 2 * 57600, output.size()) / rms(input, 2 * 57600, input.size()));
    EXPECT_NEAR(before, 12, 0.5) << nonInterleaved;
    EXPECT_NEAR(after, 12, 0.5) << nonInterleaved;
    std::size_t nonFinite = 0;
    // A filter with feedback can carry one NaN into all its later output. Counting starts right
    // after the 64 burst samples, so recovery has to be immediate.
    for (std::size_t i = 2 * 48000 + 64; i < output.size(); ++i) nonFinite += std::isfinite(output[i]) ? 0 : 1;
    EXPECT_EQ(nonFinite, 0u) << nonInterleaved;
  }
}

}  // namespace
}  // namespace strevio
