// One exact picture at 30 s of a 60 s 1080p H.264 file (keyframe every 2 s): seek to the keyframe
// before, decode forward, scale and turn; then the same picture encoded as PNG. The file is made once
// with ffmpeg -f lavfi in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Media/MediaFrameGenerator.h"
#include "Platform/Media/MediaPNGEncoder.h"

namespace {

// Removed with everything in it when the program ends.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    path = std::string(base && *base ? base : "/tmp") + "/strevio-frame-bench-XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) path.clear();
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

const std::string& sampleFile() {
  static const BenchFolder folderOwner;
  static const std::string path = [] {
    const std::string& folder = folderOwner.path;
    if (folder.empty()) return std::string();
    std::string file = folder + "/1080p-60s.mp4";
    std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 60 "
        "-c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p '" +
        file + "'";
    return std::system(command.c_str()) == 0 ? file : std::string();
  }();
  return path;
}

void BM_FrameAt30sOf1080p(benchmark::State& state) {
  const std::string& file = sampleFile();
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the sample");
    return;
  }
  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  for (auto _ : state) {
    platform::MediaFrame frame = generator.image(file, 30);
    benchmark::DoNotOptimize(frame.rgba.data());
  }
}
BENCHMARK(BM_FrameAt30sOf1080p)->Unit(benchmark::kMillisecond);

void BM_FrameAt30sOf1080pAsPNG(benchmark::State& state) {
  const std::string& file = sampleFile();
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the sample");
    return;
  }
  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  for (auto _ : state) {
    auto png = platform::MediaPNGEncoder::encode(generator.image(file, 30));
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_FrameAt30sOf1080pAsPNG)->Unit(benchmark::kMillisecond);

}  // namespace
