// The equalizer's throughput on stereo 48 kHz float audio with all ten bands active: the "realtime" counter is
// how many times faster than playback the DSP runs (it must be in the hundreds at least).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "StrevioCore/Engine/AudioEqualizerDSP.h"

namespace {

using strevio::AudioEqualizerConfig;
using strevio::AudioEqualizerDSP;
using strevio::AudioEqualizerPreset;

constexpr int frames = 512;
constexpr double rate = 48000;

AudioEqualizerConfig allBands(bool night) {
  return AudioEqualizerConfig(true, 1.2, {4, -3, 2, 5, -6, 3, -2, 6, 1, -4}, AudioEqualizerPreset::custom, night, 0,
                              0, false);
}

std::vector<float> sine(std::size_t count, double frequency) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * frequency * i / rate));
  return samples;
}

void report(benchmark::State& state) {
  const double samples = static_cast<double>(state.iterations()) * frames * 2;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  // Seconds of stereo audio processed per second of processing.
  state.counters["realtime"] = benchmark::Counter(samples / (2 * rate), benchmark::Counter::kIsRate);
}

void BM_EqualizerNonInterleavedStereo(benchmark::State& state) {
  AudioEqualizerDSP dsp(rate, 2, allBands(state.range(0) != 0));
  std::vector<float> left = sine(frames, 440), right = sine(frames, 1000);
  float* const channels[] = {left.data(), right.data()};
  for (auto _ : state) {
    dsp.processNonInterleaved(channels, frames);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  report(state);
}
BENCHMARK(BM_EqualizerNonInterleavedStereo)->Arg(0)->Arg(1)->ArgName("night");

void BM_EqualizerInterleavedStereo(benchmark::State& state) {
  AudioEqualizerDSP dsp(rate, 2, allBands(false));
  std::vector<float> block = sine(2 * frames, 440);
  for (auto _ : state) {
    dsp.processInterleaved(block.data(), frames, 2);
    benchmark::DoNotOptimize(block.data());
  }
  report(state);
}
BENCHMARK(BM_EqualizerInterleavedStereo);

}  // namespace
