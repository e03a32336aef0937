/*
 * Runs the player's audio effects on float samples in place, and can also express the same
 * settings as parameters for a player with its own effect chain. Configuration and rate are turned
 * into cached coefficients, flags and delay rings by the constructor, configure() and
 * updateConfig(); the process methods only read those and advance the filter memory, envelopes and
 * rings of each channel. Both multichannel entry points mix to mono first and then pass each
 * channel through processBlock(), so the two buffer layouts share one chain.
 */
#include "StrevioCore/Engine/AudioEqualizerDSP.h"

#include <algorithm>
#include <cmath>

namespace strevio {
namespace {

// Used both for the player's band list and for the bands run here, so the two select the same
// ones.
constexpr double bandThresholdDB = 0.05;
constexpr double attackSeconds = 0.008;
constexpr double releaseSeconds = 0.14;
constexpr double compressorThreshold = 0.24;
constexpr double compressorExponent = -0.58;
constexpr double compressorMakeUp = 1.45;
// Knee and width add up to 1.0, which is the ceiling of the soft clipper; change them together.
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

std::optional<platform::PlayerAudioEffects> AudioEqualizerDSP::playerAudioEffects(const AudioEqualizerConfig& config) {
  const AudioEqualizerConfig clamped = config.clamped();
  if (clamped.isBypassed()) return std::nullopt;
  platform::PlayerAudioEffects effects;
  effects.monoDownmix = clamped.monoDownmix;
  if (clamped.isEnabled) {
    for (std::size_t band = 0; band < AudioEqualizerConfig::bandCount; ++band) {
      const double gain = clamped.bandsDB[band];
      if (!(std::fabs(gain) > bandThresholdDB)) continue;
      effects.bands.push_back({AudioEqualizerConfig::bandFrequenciesHz[band], gain, bandQ});
    }
    // With the exponent -0.58 the ratio comes to 1 / 0.42, about 2.38.
    if (clamped.nightCompression) {
      // Above the threshold the gain falls as (level / threshold)^exponent: the level grows with the
      // power 1 + exponent, which is a ratio of 1 / (1 + exponent).
      effects.compressor = platform::PlayerAudioEffects::Compressor{compressorThreshold, 1 / (1 + compressorExponent),
                                                                    attackSeconds, releaseSeconds, compressorMakeUp};
    }
  }
  effects.gain = clamped.preampBoost;
  if (std::fabs(clamped.stereoBalance) > 0.01) effects.balance = clamped.stereoBalance;
  if (clamped.audioDelayMs >= 1) effects.delaySeconds = clamped.audioDelayMs / 1000;
  return effects;
}

AudioEqualizerDSP::AudioEqualizerDSP(double sampleRate, int channelCount, const AudioEqualizerConfig& config)
    : sampleRate_(sanitizedRate(sampleRate)),
      channelCount_(sanitizedChannelCount(channelCount)),
      config_(config.clamped()) {
  // The steps below size and derive everything from the sanitized rate, channel count and clamped
  // configuration, so those members must be set first.
  bandCoefficients_.fill(BiquadCoefficients::identity());
  rebuildChannelState();
  recomputeCoefficients();
  ensureDelayBuffers();
}

int AudioEqualizerDSP::delaySamples() const {
  if (!(config_.audioDelayMs >= 1)) return 0;
  const double wanted = std::round(config_.audioDelayMs / 1000 * sampleRate_);
  // Without rings the capacity is 0 and so is the result. With them, 250 ms at 48000 Hz gives
  // 12000 samples; the cap of capacity - 1 keeps the read position off the slot just written.
  const double limit = std::max(delayCapacity_ - 1, 0);
  return static_cast<int>(std::clamp(wanted, 0.0, limit));
}

void AudioEqualizerDSP::configure(double sampleRate, int channelCount) {
  const double rate = sanitizedRate(sampleRate);
  const int count = sanitizedChannelCount(channelCount);
  // Filter memory and envelopes are sized per channel, so only a new count rebuilds them. A rate
  // within 1 Hz of the current one is ignored entirely, which spares the delay rings from being
  // emptied over a tiny difference.
  if (count != channelCount_) {
    sampleRate_ = rate;
    channelCount_ = count;
    rebuildChannelState();
  } else if (std::fabs(rate - sampleRate_) > 1) {
    sampleRate_ = rate;
  } else {
    return;
  }
  // Dropping sets the capacity to 0, so ensureDelayBuffers() cannot take its early return and any
  // rings it builds start silent. With no delay configured, none are built.
  dropDelayBuffers();
  recomputeCoefficients();
  ensureDelayBuffers();
}

void AudioEqualizerDSP::updateConfig(const AudioEqualizerConfig& config) {
  AudioEqualizerConfig clamped = config.clamped();
  if (clamped == config_) return;
  config_ = std::move(clamped);
  recomputeCoefficients();
  // A different delay only moves the read position, because the ring length depends on the rate
  // alone; rings that already fit are kept.
  ensureDelayBuffers();
}

// Sizes, coefficients and configuration stay, so processing can go on at once without another
// configure().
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
      // The negated comparison skips a NaN gain as well as a negligible one.
      if (!(std::fabs(gain) > bandThresholdDB)) continue;
      // A band above 0.48 of the rate keeps identity coefficients but is still run.
      bandCoefficients_[band] =
          BiquadCoefficients::peakingEQ(sampleRate_, AudioEqualizerConfig::bandFrequenciesHz[band], gain, bandQ);
      // Active bands are packed at the front of the list, so processBlock() spends no time on flat
      // bands while each band still finds its memory by its own index.
      activeBands_[activeBandCount_++] = static_cast<int>(band);
    }
  }
  hasEffect_ = !config_.isBypassed();
  compress_ = config_.isEnabled && config_.nightCompression;
  // The share of the old envelope kept per sample: the distance to a steady level falls to 1/e
  // within the given time. At 48000 Hz the attack spans 384 samples and the factor is about
  // 0.9974.
  attack_ = std::exp(-1 / (sampleRate_ * attackSeconds));
  release_ = std::exp(-1 / (sampleRate_ * releaseSeconds));
}

void AudioEqualizerDSP::ensureDelayBuffers() {
  if (!(config_.audioDelayMs >= 1)) return;
  // At 48000 Hz this is 98400 + 16 = 98416 samples per channel.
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

// Balance only turns down the side moved away from: at 0.3 channel 0 gets 0.7 and channel 1 stays
// at 1. A single channel and channels past the first two are not changed.
double AudioEqualizerDSP::balanceGain(int channel) const {
  const double balance = config_.stereoBalance;
  if (!(std::fabs(balance) > 0.01) || channelCount_ == 1) return 1;
  if (channel == 0) return balance > 0 ? std::max(1 - balance, 0.0) : 1;
  if (channel == 1) return balance < 0 ? std::max(1 + balance, 0.0) : 1;
  return 1;
}

AudioEqualizerDSP::ChannelRun AudioEqualizerDSP::runFor(int channel) {
  const auto index = static_cast<std::size_t>(channel);
  // These pointers lead into the per-channel vectors, so a run is valid only until configure() or
  // updateConfig() next resizes them; it is built afresh for each call.
  ChannelRun run{
      &channelStates_[index], &envelopes_[index], nullptr, nullptr, 0, config_.preampBoost * balanceGain(channel)};
  const int delay = delaySamples();
  // processBlock() relies on 0 < delay < delayCapacity_ when it wraps the read index; if any test
  // fails, the run keeps delay 0 and the ring is not touched.
  if (delay > 0 && index < delayBuffers_.size() && index < delayWriteIndices_.size() && delay < delayCapacity_) {
    run.ring = delayBuffers_[index].data();
    run.writeIndex = &delayWriteIndices_[index];
    run.delay = delay;
  }
  return run;
}

namespace {

// Runs G bands over a block, one after the other per sample, with their memory in locals: the recursions of
// different bands do not wait on each other, so the processor overlaps them.
template <std::size_t G>
void runBandGroup(const BiquadCoefficients* const* coefficients, std::array<double, 2>* const* states, double* block,
                  std::size_t count) {
  std::array<BiquadCoefficients, G> k;
  std::array<double, G> z1, z2;
  for (std::size_t g = 0; g < G; ++g) {
    k[g] = *coefficients[g];
    z1[g] = (*states[g])[0];
    z2[g] = (*states[g])[1];
  }
  for (std::size_t n = 0; n < count; ++n) {
    double x = block[n];
    for (std::size_t g = 0; g < G; ++g) {
      // Transposed direct form II.
      const double y = k[g].b0 * x + z1[g];
      z1[g] = z2[g] + k[g].b1 * x - k[g].a1 * y;
      z2[g] = k[g].b2 * x - k[g].a2 * y;
      // The bands are in series: each one filters the output of the one before.
      x = y;
    }
    block[n] = x;
  }
  // Stored back so that the next block or call continues the recursion without a click.
  for (std::size_t g = 0; g < G; ++g) *states[g] = {z1[g], z2[g]};
}

}  // namespace

void AudioEqualizerDSP::processBlock(ChannelRun& run, float* samples, std::size_t count, std::size_t stride) const {
  constexpr std::size_t blockLength = 256;
  constexpr std::size_t groupSize = 3;
  std::array<double, blockLength> block;
  // The stack block bounds the working memory whatever the count: 600 samples run as 256, 256 and
  // 88. State carries over, so the block borders leave no mark on the sound.
  for (std::size_t done = 0; done < count; done += blockLength) {
    const std::size_t length = std::min(blockLength, count - done);
    float* const base = samples + done * stride;
    for (std::size_t n = 0; n < length; ++n) {
      const double x = base[n * stride];
      // One NaN or infinity would stay in the filter memory and the envelope for good; it is taken as silence.
      block[n] = std::isfinite(x) ? x : 0;
    }

    // Seven active bands run as groups of 3, 3 and 1, each taking the block as the previous group
    // left it.
    for (std::size_t first = 0; first < activeBandCount_; first += groupSize) {
      const std::size_t size = std::min(groupSize, activeBandCount_ - first);
      const BiquadCoefficients* coefficients[groupSize];
      std::array<double, 2>* states[groupSize];
      for (std::size_t g = 0; g < size; ++g) {
        const auto band = static_cast<std::size_t>(activeBands_[first + g]);
        coefficients[g] = &bandCoefficients_[band];
        states[g] = &(*run.states)[band].z;
      }
      // The group size is a template argument, so each call has a fixed-length inner loop.
      if (size == 3) runBandGroup<3>(coefficients, states, block.data(), length);
      if (size == 2) runBandGroup<2>(coefficients, states, block.data(), length);
      if (size == 1) runBandGroup<1>(coefficients, states, block.data(), length);
    }

    for (std::size_t n = 0; n < length; ++n) {
      double x = block[n];
      if (compress_) {
        double& envelope = *run.envelope;
        const double level = std::fabs(x);
        // A rising level uses the fast attack, a falling one the slower release, so the gain drops
        // quickly on a loud sound and recovers gradually.
        const double k = envelope < level ? attack_ : release_;
        envelope = k * envelope + (1 - k) * level;
        // Both branches meet at the threshold, where the power is 1, so the gain does not jump. An
        // envelope of 0.48, twice the threshold, gives 1.45 * 2^-0.58, about 0.97.
        const double gain = envelope <= compressorThreshold
                                ? compressorMakeUp
                                : compressorMakeUp * std::pow(envelope / compressorThreshold, compressorExponent);
        x *= gain;
      }
      x *= run.gain;
      const double magnitude = std::fabs(x);
      // Below the knee samples pass unchanged. Above it tanh starts with slope 1, so the curve
      // joins smoothly: a magnitude of 1.0 becomes about 0.964. The sign is put back by copysign.
      if (magnitude > clipKnee) {
        x = std::copysign(clipKnee + clipWidth * std::tanh((magnitude - clipKnee) / clipWidth), x);
      }
      float output = static_cast<float>(x);
      if (run.delay > 0) {
        int& w = *run.writeIndex;
        run.ring[w] = output;
        // With w at 5, a delay of 8 and a capacity of 98416, the index -3 wraps to 98413. One
        // addition is enough because the delay is below the capacity.
        int read = w - run.delay;
        if (read < 0) read += delayCapacity_;
        output = run.ring[read];
        w = w + 1 == delayCapacity_ ? 0 : w + 1;
      }
      base[n * stride] = output;
    }
  }
}

void AudioEqualizerDSP::processChannel(int channel, float* samples, int count) {
  // Without an effect the samples stay as they are and no state advances. No mono mix happens
  // here; that needs two channels at once.
  if (!hasEffect_ || count <= 0 || samples == nullptr || channel < 0 || channel >= channelCount_) return;
  ChannelRun run = runFor(channel);
  processBlock(run, samples, static_cast<std::size_t>(count), 1);
}

void AudioEqualizerDSP::processNonInterleaved(std::span<float* const> channels, int count) {
  if (!hasEffect_ || count <= 0 || channels.empty()) return;
  // The size is capped before the cast, so a very large span cannot overflow the int.
  const int processed = std::min(channelCount_, static_cast<int>(std::min<std::size_t>(channels.size(), 16)));
  if (config_.monoDownmix && processed >= 2 && channels[0] && channels[1]) {
    float* left = channels[0];
    float* right = channels[1];
    // The mix must precede the channel loop, which overwrites each buffer with its finished
    // output.
    for (int i = 0; i < count; ++i) left[i] = right[i] = (left[i] + right[i]) * 0.5f;
  }
  for (int channel = 0; channel < processed; ++channel) {
    processChannel(channel, channels[static_cast<std::size_t>(channel)], count);
  }
}

void AudioEqualizerDSP::processInterleaved(float* samples, int frameCount, int channels) {
  if (!hasEffect_ || frameCount <= 0 || channels <= 0 || samples == nullptr) return;
  const int processed = std::min(channelCount_, channels);
  // The step is the buffer's own channel count, not the number processed; otherwise a buffer with
  // more channels than configured would be read out of place.
  const auto stride = static_cast<std::size_t>(channels);
  const auto frames = static_cast<std::size_t>(frameCount);
  // Each frame's mix reads only that frame, and the channels do not share state, so mixing every frame first
  // and then running each channel gives what a frame-by-frame pass would.
  if (config_.monoDownmix && processed >= 2) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
      float* base = samples + frame * stride;
      base[0] = base[1] = (base[0] + base[1]) * 0.5f;
    }
  }
  for (int channel = 0; channel < processed; ++channel) {
    ChannelRun run = runFor(channel);
    // Channel 1 of a stereo buffer starts at sample 1 and touches 1, 3, 5 and so on.
    processBlock(run, samples + channel, frames, stride);
  }
}

}  // namespace strevio
