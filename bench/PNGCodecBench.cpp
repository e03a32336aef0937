// Writing and reading a full-HD picture as PNG: the size of a contact sheet or a screenshot.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/Graphics/PNGCodec.h"

namespace {

// Flat blocks with soft edges, compressible as drawn pictures are.
platform::GraphicsImage drawnPicture() {
  platform::GraphicsImage image = platform::GraphicsImage::filled(1920, 1080);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<uint8_t>((x / 120) * 16);
      p[1] = static_cast<uint8_t>((y / 90) * 20);
      p[2] = static_cast<uint8_t>((x + y) / 16);
    }
  }
  return image;
}

void BM_Encode1080pPNG(benchmark::State& state) {
  const platform::GraphicsImage image = drawnPicture();
  for (auto _ : state) benchmark::DoNotOptimize(platform::PNGCodec::encode(image));
}
BENCHMARK(BM_Encode1080pPNG)->Unit(benchmark::kMillisecond);

void BM_Decode1080pPNG(benchmark::State& state) {
  const std::string png = *platform::PNGCodec::encode(drawnPicture());
  for (auto _ : state) benchmark::DoNotOptimize(platform::PNGCodec::decode(png));
}
BENCHMARK(BM_Decode1080pPNG)->Unit(benchmark::kMillisecond);

}  // namespace
