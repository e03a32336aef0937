/*
 * Runs an equalizer handle alone and inside a processing tap, and checks which configuration it
 * applies and which samples it changes. A small fixture turns the handle into tap callbacks and
 * installs a source. Each render pulls that source through the tap, and the result stays in the
 * caller's buffers, where the tests read it. A tap is prepared with a stream format before it
 * renders, because that is when the handle learns the sample type, layout, rate and channel count.
 */
#include "StrevioCore/Engine/AudioEqualizerTapHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Audio/AudioProcessingTap.h"
#include "Platform/Audio/AudioProcessingTapFactory.h"

namespace strevio {
namespace {

using platform::AudioBuffer;
using platform::AudioBufferList;
using platform::AudioStreamFormat;

// The gain works even though the first flag is false and there are no bands, so expected samples
// are plain products of source value and gain.
AudioEqualizerConfig preamp(double gain) {
  return AudioEqualizerConfig(false, gain, {}, AudioEqualizerPreset::flat, false, 0, 0, false);
}

// A tap running a handle, with a source that fills every buffer with one value.
struct TappedHandle {
  // Shared with the tap's callbacks, so a test can read the handle's state while the tap is using
  // it.
  std::shared_ptr<AudioEqualizerTapHandle> handle;
  std::shared_ptr<platform::AudioProcessingTap> tap;
  float sourceValue = 0.25f;

  explicit TappedHandle(const AudioEqualizerConfig& config)
      : handle(std::make_shared<AudioEqualizerTapHandle>(config)) {
    tap = platform::AudioProcessingTapFactory::standard()
              .create(AudioEqualizerTapHandle::makeTapCallbacks(handle),
                      platform::AudioProcessingTapFactory::creationFlagPostEffects)
              .tap;
    // The source captures this, so a fixture must stay at the address where it was built. It reads
    // sourceValue at each render, which lets a test change the signal between cycles.
    tap->setSourceAudio([this](long frames, AudioBufferList& list, std::uint32_t&, long& delivered) {
      for (AudioBuffer& buffer : list.buffers) {
        if (!buffer.data) continue;
        // The size is in bytes, so a 64-byte buffer takes 16 floats. The whole buffer is filled,
        // whatever number of frames was asked for.
        const std::size_t floats = buffer.dataByteSize / sizeof(float);
        auto* data = static_cast<float*>(buffer.data);
        for (std::size_t i = 0; i < floats; ++i) data[i] = sourceValue;
      }
      delivered = frames;
      return platform::audioStatusNoError;
    });
  }

  // Samples are rendered in place. The frame count and flags are dropped because these tests judge
  // only the buffer contents.
  void render(AudioBufferList& list, long frames) {
    long framesOut = 0;
    std::uint32_t flagsOut = 0;
    tap->process(frames, 0, list, &framesOut, &flagsOut);
  }
};

// A new handle starts at version 1 with 0 applied, since no tap has taken its configuration yet.
// The version rises only when the clamped configuration differs from the current one.
TEST(AudioEqualizerTapHandle, VersionRules) {
  AudioEqualizerTapHandle handle(preamp(2));
  EXPECT_EQ(handle.version(), 1u);
  EXPECT_EQ(handle.appliedVersion(), 0u);
  handle.updateConfig(preamp(2));
  EXPECT_EQ(handle.version(), 1u);  // the same configuration again
  handle.updateConfig(preamp(3));
  EXPECT_EQ(handle.version(), 2u);
  handle.updateConfig(preamp(7));  // clamps to 3: no change
  EXPECT_EQ(handle.version(), 2u);
  handle.updateConfig(preamp(2.5));
  EXPECT_EQ(handle.version(), 3u);
}

TEST(AudioEqualizerTapHandle, TheRenderThreadTakesOnlyTheNewestConfiguration) {
  TappedHandle tapped(preamp(2));
  tapped.tap->prepare(512, AudioStreamFormat::float32NonInterleaved(44100, 2));
  // The first prepare always takes the configuration.
  EXPECT_EQ(tapped.handle->appliedVersion(), 1u);
  EXPECT_EQ(tapped.handle->dsp().sampleRate(), 44100);
  EXPECT_EQ(tapped.handle->dsp().channelCount(), 2);

  std::vector<float> left(16), right(16);
  AudioBufferList list{{AudioBuffer{1, 64, left.data()}, AudioBuffer{1, 64, right.data()}}};
  tapped.render(list, 16);
  // The source's 0.25 times the preamp of 2 is exactly 0.5. The last sample is checked to show
  // that the gain reaches the end of the buffer.
  EXPECT_EQ(left[15], 0.5f);
  EXPECT_EQ(right[15], 0.5f);

  tapped.handle->updateConfig(preamp(3));
  tapped.handle->updateConfig(preamp(1.5));  // two changes between cycles
  EXPECT_EQ(tapped.handle->appliedVersion(), 1u);  // nothing taken before the next cycle
  tapped.render(list, 16);
  // The two updates moved the version from 1 to 3, and one cycle jumps straight there without
  // applying version 2.
  EXPECT_EQ(tapped.handle->appliedVersion(), 3u);
  EXPECT_EQ(tapped.handle->dsp().config().preampBoost, 1.5);
  // 0.25 times 1.5 is 0.375. It is already there in the first sample, so the configuration is
  // taken before the cycle's audio is processed.
  EXPECT_EQ(left[0], 0.375f);
}

TEST(AudioEqualizerTapHandle, FormatsTheTapDoesNotProcess) {
  // 16-bit integers pass untouched whatever the configuration.
  TappedHandle integers(AudioEqualizerConfig(true, 3, std::vector<double>(10, 12.0), AudioEqualizerPreset::custom,
                                             true, 500, 1, true));
  integers.tap->prepare(64, AudioStreamFormat::int16Interleaved(48000, 2));
  EXPECT_FALSE(integers.handle->isFloatPCM());
  std::vector<std::int16_t> pcm(32);
  integers.tap->setSourceAudio([](long frames, AudioBufferList& list, std::uint32_t&, long& delivered) {
    auto* data = static_cast<std::int16_t*>(list.buffers[0].data);
    // Two interleaved channels make 2 * frames samples: 16 frames write 1000 to 1031 and fill all
    // 64 bytes. Every value differs, so any change or shift of a sample shows.
    for (long i = 0; i < 2 * frames; ++i) data[i] = static_cast<std::int16_t>(1000 + i);
    delivered = frames;
    return platform::audioStatusNoError;
  });
  AudioBufferList list{{AudioBuffer{2, 64, pcm.data()}}};
  integers.render(list, 16);
  for (std::size_t i = 0; i < pcm.size(); ++i) EXPECT_EQ(pcm[i], 1000 + static_cast<int>(i));

  // 32-bit samples without the float flag are not float PCM either; a 64-bit float stream is not 32-bit.
  AudioStreamFormat signed32 = AudioStreamFormat::float32Interleaved(48000, 2);
  // Assigning the flags replaces the whole set, which removes the float flag while the width stays
  // at 32 bits.
  signed32.formatFlags = AudioStreamFormat::flagIsSignedInteger;
  AudioStreamFormat float64 = AudioStreamFormat::float32Interleaved(48000, 2);
  float64.bitsPerChannel = 64;
  for (const AudioStreamFormat& format : {signed32, float64}) {
    TappedHandle tapped(preamp(2));
    tapped.tap->prepare(64, format);
    EXPECT_FALSE(tapped.handle->isFloatPCM());
    std::vector<float> samples(8);
    AudioBufferList one{{AudioBuffer{2, 32, samples.data()}}};
    tapped.render(one, 4);
    // The preamp of 2 would have made these samples 0.5, so 0.25 proves that they passed through
    // unprocessed.
    EXPECT_EQ(samples, std::vector<float>(8, 0.25f));
  }
}

TEST(AudioEqualizerTapHandle, PrepareReadsTheFormat) {
  struct Row {
    AudioStreamFormat format;
    bool isFloat, nonInterleaved;
    int streamChannels;
    double dspRate;
  };
  // A format without a rate or channels falls back to 48000 Hz and one channel, as the last row
  // expects.
  AudioStreamFormat noRate = AudioStreamFormat::float32Interleaved(0, 0);
  const Row rows[] = {
      {AudioStreamFormat::float32NonInterleaved(96000, 6), true, true, 6, 96000},
      {AudioStreamFormat::float32Interleaved(22050, 1), true, false, 1, 22050},
      {noRate, true, false, 1, 48000},
  };
  for (const Row& row : rows) {
    TappedHandle tapped(preamp(2));
    tapped.tap->prepare(64, row.format);
    EXPECT_EQ(tapped.handle->isFloatPCM(), row.isFloat);
    EXPECT_EQ(tapped.handle->isNonInterleaved(), row.nonInterleaved);
    EXPECT_EQ(tapped.handle->streamChannels(), row.streamChannels);
    EXPECT_EQ(tapped.handle->dsp().sampleRate(), row.dspRate);
    EXPECT_EQ(tapped.handle->dsp().channelCount(), row.streamChannels);
  }
}

TEST(AudioEqualizerTapHandle, ProcessHonoursBufferSizesAndNullBuffers) {
  TappedHandle tapped(AudioEqualizerConfig(false, 1, {}, AudioEqualizerPreset::flat, false, 0, 0, true));
  tapped.tap->prepare(64, AudioStreamFormat::float32NonInterleaved(48000, 2));
  std::vector<float> left(8, 0.0f), right(8, 0.0f);
  tapped.tap->setSourceAudio([&](long frames, AudioBufferList&, std::uint32_t&, long& delivered) {
    // Assigning 8 values to a vector that already holds 8 does not reallocate, so the pointers
    // stored in the buffer list stay valid.
    left.assign(8, 0.8f);
    right.assign(8, 0.0f);
    delivered = frames;
    return platform::audioStatusNoError;
  });
  // The second buffer holds only 4 floats: the averaging stops there.
  AudioBufferList list{{AudioBuffer{1, 32, left.data()}, AudioBuffer{1, 16, right.data()}}};
  tapped.render(list, 8);
  // Averaging 0.8 and 0 gives 0.4 for the four frames both buffers hold. The other four keep their
  // source values.
  EXPECT_EQ(left, (std::vector<float>{0.4f, 0.4f, 0.4f, 0.4f, 0.8f, 0.8f, 0.8f, 0.8f}));
  EXPECT_EQ(right, (std::vector<float>{0.4f, 0.4f, 0.4f, 0.4f, 0, 0, 0, 0}));

  // A null buffer is skipped, and no averaging happens without both buffers.
  AudioBufferList withNull{{AudioBuffer{1, 32, left.data()}, AudioBuffer{1, 32, nullptr}}};
  tapped.render(withNull, 8);
  EXPECT_EQ(left, std::vector<float>(8, 0.8f));

  // A failed fetch leaves the buffers as delivered.
  tapped.tap->setSourceAudio([&](long, AudioBufferList&, std::uint32_t&, long& delivered) {
    left.assign(8, 1.0f);
    delivered = 8;
    // The source reports 8 frames along with an error status. Had the averaging still run, left
    // would be 0.5, because right holds zeros.
    return platform::AudioStatus{-1};
  });
  tapped.render(list, 8);
  EXPECT_EQ(left, std::vector<float>(8, 1.0f));
}

TEST(AudioEqualizerTapHandle, UnprepareClearsTheDelayLine) {
  TappedHandle tapped(AudioEqualizerConfig(false, 1, {}, AudioEqualizerPreset::flat, false, 1, 0, false));
  tapped.tap->prepare(64, AudioStreamFormat::float32Interleaved(8000, 1));
  std::vector<float> samples(4);
  AudioBufferList list{{AudioBuffer{1, 16, samples.data()}}};
  tapped.render(list, 4);  // four 0.25 samples enter the 8-sample delay
  tapped.tap->unprepare();
  tapped.tap->prepare(64, AudioStreamFormat::float32Interleaved(8000, 1));
  tapped.sourceValue = 0;
  // Four renders give 16 samples, twice the delay. Had the old samples survived, the second render
  // would return them as 0.25, so a single render would not be enough to notice.
  for (int i = 0; i < 4; ++i) {
    tapped.render(list, 4);
    EXPECT_EQ(samples, std::vector<float>(4, 0.0f)) << i;
  }
}

}  // namespace
}  // namespace strevio
