// The render path runs on the real-time audio thread: it must not allocate unless the configuration changed.
// Allocations are counted by replacing the global operator new for this test binary; only the counting thread's
// allocations while counting is on are recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Platform/Audio/AudioProcessingTap.h"
#include "StrevioCore/Engine/AudioMixTapBuilder.h"

namespace {

thread_local bool countingAllocations = false;
thread_local std::size_t allocationCount = 0;

void* allocate(std::size_t size) {
  if (countingAllocations) ++allocationCount;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (countingAllocations) ++allocationCount;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form is replaced, so that no allocation of another form is released here (the sanitizers check that).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return operator new(size, alignment, std::nothrow);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace strevio {
namespace {

using platform::AudioBuffer;
using platform::AudioBufferList;
using platform::AudioStreamFormat;

std::size_t allocationsDuring(const auto& work) {
  allocationCount = 0;
  countingAllocations = true;
  work();
  countingAllocations = false;
  return allocationCount;
}

TEST(AudioEqualizerRenderPath, AllocatesNothingUnlessTheConfigurationChanged) {
  std::vector<double> bands{3, -2, 1, 4, -6, 12, 2, -3, 5, 1};
  const AudioEqualizerConfig everything(true, 1.5, bands, AudioEqualizerPreset::custom, true, 20, 0.3, true);
  for (const bool nonInterleaved : {false, true}) {
    auto built = AudioMixTapBuilder::buildAudioMix({{1}}, everything);
    ASSERT_TRUE(built);
    platform::AudioProcessingTap& tap = *built->mix.inputParameters[0].audioTapProcessor;
    AudioEqualizerTapHandle& handle = *built->handles[0];
    std::vector<float> left(512, 0.1f), right(512, -0.1f), interleaved(1024, 0.1f);
    AudioBufferList list;
    if (nonInterleaved) {
      list.buffers = {AudioBuffer{1, 2048, left.data()}, AudioBuffer{1, 2048, right.data()}};
    } else {
      list.buffers = {AudioBuffer{2, 4096, interleaved.data()}};
    }
    tap.setSourceAudio([](long frames, AudioBufferList&, std::uint32_t&, long& delivered) {
      delivered = frames;
      return platform::audioStatusNoError;
    });
    tap.prepare(512, nonInterleaved ? AudioStreamFormat::float32NonInterleaved(48000, 2)
                                    : AudioStreamFormat::float32Interleaved(48000, 2));
    long framesOut = 0;
    std::uint32_t flagsOut = 0;
    const auto cycles = [&] {
      for (int i = 0; i < 50; ++i) tap.process(512, 0, list, &framesOut, &flagsOut);
    };
    EXPECT_EQ(allocationsDuring(cycles), 0u) << nonInterleaved;
    EXPECT_EQ(framesOut, 512);

    // A changed configuration may allocate once, in the cycle that takes it; the cycles after it do not.
    std::vector<double> other = bands;
    other[0] = -9;
    handle.updateConfig(AudioEqualizerConfig(true, 2, other, AudioEqualizerPreset::custom, false, 40, -0.2, false));
    // The count is live: taking the new configuration is seen allocating.
    EXPECT_GT(allocationsDuring([&] { tap.process(512, 0, list, &framesOut, &flagsOut); }), 0u);
    EXPECT_EQ(handle.appliedVersion(), 2u);
    EXPECT_EQ(allocationsDuring(cycles), 0u) << nonInterleaved;
  }
}

}  // namespace
}  // namespace strevio
