#pragma once
// The player's audio effects on 32-bit float PCM, per channel and in place: a mono downmix first, then a
// ten-band peaking equalizer, the "night" compressor, preamp and balance, a soft clipper that never lets a
// sample exceed 1.0, and a delay line. All arithmetic is in double; the buffers are float. Processing allocates
// nothing; only configure() and a changed configuration may.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include <optional>

#include "Platform/Player/PlayerAudioEffects.h"
#include "StrevioCore/Engine/BiquadCoefficients.h"
#include "StrevioCore/Models/AudioEqualizerConfig.h"

namespace strevio {

class AudioEqualizerDSP {
 public:
  static constexpr int maximumChannelCount = 16;
  static constexpr double minimumSampleRate = 8000;
  // Well above any stream rate; it keeps the delay ring (2.05 s of samples) to a size that can be allocated.
  static constexpr double maximumSampleRate = 768000;
  static constexpr double bandQ = 1.414;

  // The same processing for a player that runs effects in its own audio chain: the bands that this DSP
  // runs, its compressor's threshold, slope, times and make-up, the preamp, balance, mono and delay.
  // The soft clipper has no counterpart there (the player's output clips instead). Nullopt when the
  // clamped configuration has no audible effect.
  static std::optional<platform::PlayerAudioEffects> playerAudioEffects(const AudioEqualizerConfig& config);

  // The rate is taken as at least 8000 Hz, the channel count as 1 to 16, the configuration clamped.
  AudioEqualizerDSP(double sampleRate, int channelCount, const AudioEqualizerConfig& config);

  double sampleRate() const { return sampleRate_; }
  int channelCount() const { return channelCount_; }
  // Always the clamped form.
  const AudioEqualizerConfig& config() const { return config_; }
  const std::array<BiquadCoefficients, AudioEqualizerConfig::bandCount>& bandCoefficients() const {
    return bandCoefficients_;
  }
  // The bands that run, ascending.
  std::span<const int> activeBandIndices() const { return {activeBands_.data(), activeBandCount_}; }
  // Ring length in samples; 0 while there are no rings.
  int delayCapacity() const { return delayCapacity_; }
  std::size_t delayBufferCount() const { return delayBuffers_.size(); }
  // The delay in samples the configuration asks for, within the ring.
  int delaySamples() const;

  // Adapts to a stream format. A new channel count clears all state; a new rate (more than 1 Hz away) keeps the
  // filter memory but rebuilds the delay rings.
  void configure(double sampleRate, int channelCount);
  // Recomputes only when the clamped configuration differs; filter memory and envelopes carry over.
  void updateConfig(const AudioEqualizerConfig& config);
  // Clears the filter memory, the envelopes and the delay rings.
  void resetState();

  // One pointer per channel buffer, each `count` samples; a null pointer is skipped.
  void processNonInterleaved(std::span<float* const> channels, int count);
  // Ignores a channel outside 0 to channelCount() - 1.
  void processChannel(int channel, float* samples, int count);
  // `channels` samples per frame; channels past channelCount() stay untouched.
  void processInterleaved(float* samples, int frameCount, int channels);

 private:
  // The transposed direct-form II memory (z1, z2) of one band in one channel.
  struct BiquadChannelState {
    std::array<double, 2> z{};
  };
  using ChannelStates = std::array<BiquadChannelState, AudioEqualizerConfig::bandCount>;
  // What one channel's sample chain needs during one call.
  struct ChannelRun {
    ChannelStates* states;
    double* envelope;
    float* ring;
    int* writeIndex;
    int delay;  // 0 when the delay is not active for this call
    double gain;
  };

  void recomputeCoefficients();
  void ensureDelayBuffers();
  void dropDelayBuffers();
  void rebuildChannelState();
  double balanceGain(int channel) const;
  ChannelRun runFor(int channel);
  // The chain after the mono mix for `count` samples `stride` floats apart.
  void processBlock(ChannelRun& run, float* samples, std::size_t count, std::size_t stride) const;

  double sampleRate_;
  int channelCount_;
  AudioEqualizerConfig config_;
  std::array<BiquadCoefficients, AudioEqualizerConfig::bandCount> bandCoefficients_;
  std::array<int, AudioEqualizerConfig::bandCount> activeBands_{};
  std::size_t activeBandCount_ = 0;
  std::vector<ChannelStates> channelStates_;
  std::vector<double> envelopes_;
  std::vector<std::vector<float>> delayBuffers_;
  std::vector<int> delayWriteIndices_;
  int delayCapacity_ = 0;
  // Derived from the configuration and the rate, so that the render path does not recompute them.
  bool hasEffect_ = false;
  bool compress_ = false;
  double attack_ = 0;
  double release_ = 0;
};

}  // namespace strevio
