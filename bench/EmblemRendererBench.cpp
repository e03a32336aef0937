// The emblem renderer's costs: PNG data of one emblem at 128 and 1024 pixels (bitmap, drawing and
// PNG encoding, never cached), a cached image served again, and the shared shapes drawn in the
// three tones into a 256-pixel bitmap (the silk tone's gradients and layers dominate).
#include <benchmark/benchmark.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

namespace {

void BM_PNGData(benchmark::State& state) {
  int side = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = tarn::TarnEmblemRenderer::pngData(tarn::TarnAppIdentity::norvik, side).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PNGData)->Arg(128)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_CachedImage(benchmark::State& state) {
  tarn::TarnEmblemRenderer::image(tarn::TarnAppIdentity::norvik, 32, 2, true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarn::TarnEmblemRenderer::image(tarn::TarnAppIdentity::norvik, 32, 2, true));
  }
}
BENCHMARK(BM_CachedImage);

void BM_SharedShapes(benchmark::State& state) {
  using platform::GraphicsColor;
  const tarn::TarnEmblemTone tones[] = {
      tarn::TarnEmblemTone::whiteGlass(),
      tarn::TarnEmblemTone::flatLight(GraphicsColor::rgb(0.16, 0.27, 0.55), GraphicsColor::rgb(0.95, 0.45, 0.18)),
      tarn::TarnEmblemTone::silkPlatinum(GraphicsColor::rgb(0.62, 0.78, 1.0), GraphicsColor::rgb(0.22, 0.28, 0.45),
                                         GraphicsColor::rgb(0.55, 0.85, 1.0), GraphicsColor::rgb(0.12, 0.38, 0.78))};
  const tarn::TarnEmblemTone& tone = tones[state.range(0)];
  for (auto _ : state) {
    platform::CairoGraphicsContext context(256, 256);
    double s = 256 * 0.88 / 60;
    context.translate(128, 128);
    context.scale(s, s);
    context.translate(-50, -50);
    tarn::TarnFlatDraw::displayFrame(context, tone);
    tarn::TarnFlatDraw::foldedSheet(context, tone);
    tarn::TarnFlatDraw::splitShield(context, tone);
    benchmark::DoNotOptimize(context.snapshot());
  }
}
BENCHMARK(BM_SharedShapes)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
