// Seconds to export a 12 s animated GIF at 15 fps (180 frames) from a 1080p H.264 file (keyframe
// every 2 s): frames decoded one by one, each reduced to 256 colours with dithering, encoded with
// giflib and written atomically. At a 480-pixel largest side (the usual export) and at full size
// (no limit). The colour reduction of one 1080p frame on its own, for the share it takes. The file
// is made once with ffmpeg -f lavfi in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Graphics/ColorQuantizer.h"
#include "Platform/Media/MediaFrameGenerator.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Services/MediaExportService.h"

namespace {

// Removed with everything in it when the program ends.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    path = std::string(base && *base ? base : "/tmp") + "/strevio-export-bench-XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) path.clear();
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

const BenchFolder& folder() {
  static const BenchFolder owner;
  return owner;
}

const std::string& sampleFile() {
  static const std::string path = [] {
    if (folder().path.empty()) return std::string();
    std::string file = folder().path + "/1080p-20s.mp4";
    std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 20 "
        "-c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p '" +
        file + "'";
    return std::system(command.c_str()) == 0 ? file : std::string();
  }();
  return path;
}

void exportGIF(benchmark::State& state, double maxDimension) {
  const std::string& file = sampleFile();
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the sample");
    return;
  }
  const platform::Url source = platform::Url::fileURL(file);
  const platform::Url output = platform::Url::fileURL(folder().path + "/loop.gif");
  for (auto _ : state) {
    strevio::MediaExportService::exportAnimatedGIFNow(source, 2, 14, output, 15, maxDimension);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(output.path()));
}

void BM_GIF12sAt15fpsFrom1080pLargestSide480(benchmark::State& state) { exportGIF(state, 480); }
BENCHMARK(BM_GIF12sAt15fpsFrom1080pLargestSide480)->Unit(benchmark::kSecond)->Iterations(2);

void BM_GIF12sAt15fpsFrom1080pFullSize(benchmark::State& state) { exportGIF(state, 0); }
BENCHMARK(BM_GIF12sAt15fpsFrom1080pFullSize)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Quantize1080pFrame(benchmark::State& state) {
  const std::string& file = sampleFile();
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the sample");
    return;
  }
  platform::MediaFrame frame = platform::MediaFrameGenerator().image(file, 5);
  platform::GraphicsImage image{frame.width, frame.height, std::move(frame.rgba)};
  for (auto _ : state) {
    platform::IndexedImage indexed = platform::ColorQuantizer::quantize(image);
    benchmark::DoNotOptimize(indexed.indices.data());
  }
}
BENCHMARK(BM_Quantize1080pFrame)->Unit(benchmark::kMillisecond);

}  // namespace
