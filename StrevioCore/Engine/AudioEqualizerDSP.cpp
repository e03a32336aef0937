#include "StrevioCore/Engine/AudioEqualizerDSP.h"

#include <algorithm>
#include <cmath>

namespace strevio {
namespace {

constexpr double bandThresholdDB = 0.05;
constexpr double attackSeconds = 0.008;
constexpr double releaseSeconds = 0.14;
constexpr double compressorThreshold = 0.24;
constexpr double compressorExponent = -0.58;
constexpr double compressorMakeUp = 1.45;
constexpr double clipKnee = 0.85;
constexpr double clipWidth = 0.15;
constexpr double ringSeconds = 2.05;
constexpr int ringPadding = 16;

// Written so that NaN lands on the lower limit.
double sanitizedRate(double rate) {
  if (!(rate >= AudioEqualizerDSP::minimumSampleRate)) return AudioEqualizerDSP::minimumSampleRate;
  return std::min(rate, AudioEqualizerDSP::maximumSampleRate);
}

int sanitizedChannelCount(int count) { return std::clamp(count, 1, AudioEqualizerDSP::maximumChannelCount); }

}  // namespace

AudioEqualizerDSP::AudioEqualizerDSP(double sampleRate, int channelCount, const AudioEqualizerConfig& config)
    : sampleRate_(sanitizedRate(sampleRate)),
      channelCount_(sanitizedChannelCount(channelCount)),
      config_(config.clamped()) {
  bandCoefficients_.fill(BiquadCoefficients::identity());
  rebuildChannelState();
  recomputeCoefficients();
  ensureDelayBuffers();
}

int AudioEqualizerDSP::delaySamples() const {
  if (!(config_.audioDelayMs >= 1)) return 0;
  const double wanted = std::round(config_.audioDelayMs / 1000 * sampleRate_);
  const double limit = std::max(delayCapacity_ - 1, 0);
  return static_cast<int>(std::clamp(wanted, 0.0, limit));
}

void AudioEqualizerDSP::configure(double sampleRate, int channelCount) {
  const double rate = sanitizedRate(sampleRate);
  const int count = sanitizedChannelCount(channelCount);
  if (count != channelCount_) {
    sampleRate_ = rate;
    channelCount_ = count;
    rebuildChannelState();
  } else if (std::fabs(rate - sampleRate_) > 1) {
    sampleRate_ = rate;
  } else {
    return;
  }
  dropDelayBuffers();
  recomputeCoefficients();
  ensureDelayBuffers();
}

void AudioEqualizerDSP::updateConfig(const AudioEqualizerConfig& config) {
  AudioEqualizerConfig clamped = config.clamped();
  if (clamped == config_) return;
  config_ = std::move(clamped);
  recomputeCoefficients();
  ensureDelayBuffers();
}

void AudioEqualizerDSP::resetState() {
  for (ChannelStates& states : channelStates_) states.fill({});
  std::fill(envelopes_.begin(), envelopes_.end(), 0.0);
  for (std::vector<float>& ring : delayBuffers_) std::fill(ring.begin(), ring.end(), 0.0f);
  std::fill(delayWriteIndices_.begin(), delayWriteIndices_.end(), 0);
}

void AudioEqualizerDSP::recomputeCoefficients() {
  bandCoefficients_.fill(BiquadCoefficients::identity());
  activeBandCount_ = 0;
  if (config_.isEnabled) {
    for (std::size_t band = 0; band < AudioEqualizerConfig::bandCount; ++band) {
      const double gain = config_.bandsDB[band];
      if (!(std::fabs(gain) > bandThresholdDB)) continue;
      // A band above 0.48 of the rate keeps identity coefficients but is still run.
      bandCoefficients_[band] =
          BiquadCoefficients::peakingEQ(sampleRate_, AudioEqualizerConfig::bandFrequenciesHz[band], gain, bandQ);
      activeBands_[activeBandCount_++] = static_cast<int>(band);
    }
  }
  hasEffect_ = !config_.isBypassed();
  compress_ = config_.isEnabled && config_.nightCompression;
  attack_ = std::exp(-1 / (sampleRate_ * attackSeconds));
  release_ = std::exp(-1 / (sampleRate_ * releaseSeconds));
}

void AudioEqualizerDSP::ensureDelayBuffers() {
  if (!(config_.audioDelayMs >= 1)) return;
  const int capacity = static_cast<int>(std::round(sampleRate_ * ringSeconds)) + ringPadding;
  if (capacity == delayCapacity_ && delayBuffers_.size() == static_cast<std::size_t>(channelCount_)) return;
  delayCapacity_ = capacity;
  delayBuffers_.assign(static_cast<std::size_t>(channelCount_), std::vector<float>(capacity, 0.0f));
  delayWriteIndices_.assign(static_cast<std::size_t>(channelCount_), 0);
}

void AudioEqualizerDSP::dropDelayBuffers() {
  delayBuffers_.clear();
  delayWriteIndices_.clear();
  delayCapacity_ = 0;
}

void AudioEqualizerDSP::rebuildChannelState() {
  channelStates_.assign(static_cast<std::size_t>(channelCount_), ChannelStates{});
  envelopes_.assign(static_cast<std::size_t>(channelCount_), 0.0);
}

double AudioEqualizerDSP::balanceGain(int channel) const {
  const double balance = config_.stereoBalance;
  if (!(std::fabs(balance) > 0.01) || channelCount_ == 1) return 1;
  if (channel == 0) return balance > 0 ? std::max(1 - balance, 0.0) : 1;
  if (channel == 1) return balance < 0 ? std::max(1 + balance, 0.0) : 1;
  return 1;
}

AudioEqualizerDSP::ChannelRun AudioEqualizerDSP::runFor(int channel) {
  const auto index = static_cast<std::size_t>(channel);
  ChannelRun run{&channelStates_[index], &envelopes_[index], nullptr, nullptr, 0,
                 config_.preampBoost * balanceGain(channel)};
  const int delay = delaySamples();
  if (delay > 0 && index < delayBuffers_.size() && index < delayWriteIndices_.size() && delay < delayCapacity_) {
    run.ring = delayBuffers_[index].data();
    run.writeIndex = &delayWriteIndices_[index];
    run.delay = delay;
  }
  return run;
}

float AudioEqualizerDSP::processSample(ChannelRun& run, float input) const {
  double x = input;
  // One NaN or infinity would stay in the filter memory and the envelope for good; it is taken as silence.
  if (!std::isfinite(x)) x = 0;
  for (std::size_t i = 0; i < activeBandCount_; ++i) {
    const auto band = static_cast<std::size_t>(activeBands_[i]);
    const BiquadCoefficients& k = bandCoefficients_[band];
    BiquadChannelState& s = (*run.states)[band];
    const double y = k.b0 * x + s.z1;
    s.z1 = s.z2 + k.b1 * x - k.a1 * y;
    s.z2 = k.b2 * x - k.a2 * y;
    x = y;
  }
  if (compress_) {
    double& envelope = *run.envelope;
    const double level = std::fabs(x);
    const double k = envelope < level ? attack_ : release_;
    envelope = k * envelope + (1 - k) * level;
    const double gain = envelope <= compressorThreshold
                            ? compressorMakeUp
                            : compressorMakeUp * std::pow(envelope / compressorThreshold, compressorExponent);
    x *= gain;
  }
  x *= run.gain;
  const double magnitude = std::fabs(x);
  if (magnitude > clipKnee) x = std::copysign(clipKnee + clipWidth * std::tanh((magnitude - clipKnee) / clipWidth), x);
  float output = static_cast<float>(x);
  if (run.delay > 0) {
    int& w = *run.writeIndex;
    run.ring[w] = output;
    int read = w - run.delay;
    if (read < 0) read += delayCapacity_;
    output = run.ring[read];
    w = w + 1 == delayCapacity_ ? 0 : w + 1;
  }
  return output;
}

void AudioEqualizerDSP::processChannel(int channel, float* samples, int count) {
  if (!hasEffect_ || count <= 0 || samples == nullptr || channel < 0 || channel >= channelCount_) return;
  ChannelRun run = runFor(channel);
  for (int i = 0; i < count; ++i) samples[i] = processSample(run, samples[i]);
}

void AudioEqualizerDSP::processNonInterleaved(std::span<float* const> channels, int count) {
  if (!hasEffect_ || count <= 0 || channels.empty()) return;
  const int processed = std::min(channelCount_, static_cast<int>(std::min<std::size_t>(channels.size(), 16)));
  if (config_.monoDownmix && processed >= 2 && channels[0] && channels[1]) {
    float* left = channels[0];
    float* right = channels[1];
    for (int i = 0; i < count; ++i) left[i] = right[i] = (left[i] + right[i]) * 0.5f;
  }
  for (int channel = 0; channel < processed; ++channel) {
    processChannel(channel, channels[static_cast<std::size_t>(channel)], count);
  }
}

void AudioEqualizerDSP::processInterleaved(float* samples, int frameCount, int channels) {
  if (!hasEffect_ || frameCount <= 0 || channels <= 0 || samples == nullptr) return;
  const int processed = std::min(channelCount_, channels);
  std::array<ChannelRun, maximumChannelCount> runs;
  for (int channel = 0; channel < processed; ++channel) runs[static_cast<std::size_t>(channel)] = runFor(channel);
  const bool mono = config_.monoDownmix && processed >= 2;
  const auto stride = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < static_cast<std::size_t>(frameCount); ++frame) {
    float* base = samples + frame * stride;
    if (mono) base[0] = base[1] = (base[0] + base[1]) * 0.5f;
    for (int channel = 0; channel < processed; ++channel) {
      base[channel] = processSample(runs[static_cast<std::size_t>(channel)], base[channel]);
    }
  }
}

}  // namespace strevio
