// The media probe's own cost, without process start-up: opening a generated 10-second 1080p
// H.264/AAC file through the asset layer, and the whole asynchronous probe, as MP4 and as Matroska.
// The comparison with other tools, start-up included, is bench/compare-probe.sh.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>

#include "Platform/Media/MediaAsset.h"
#include "StrevioCore/Engine/MediaFileProbe.h"

// Times two ways of reading a generated clip, each for an MP4 and a Matroska file. Both benchmarks
// first ask sample() for a path; it has ffmpeg write the clip on the first request and returns the
// remembered path later, so making the clip stays outside the timed loop. Without a clip they skip
// with an error instead of measuring.
extern char** environ;

namespace {

// The samples' folder, removed with its files when the run ends.
struct SampleFolder {
  std::string path;
  SampleFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/media-probe-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern is copied only after it
    // succeeds. On failure path stays empty, which sample() and the destructor both check.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~SampleFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// Generated once per run; nullopt when ffmpeg is missing.
std::optional<std::string> sample(const std::string& extension) {
  static const SampleFolder samples;
  static std::map<std::string, std::optional<std::string>> made;
  // A failed attempt is remembered as nullopt too, so ffmpeg runs at most once per extension,
  // although the library may call a benchmark function several times to settle its iteration
  // count.
  if (auto it = made.find(extension); it != made.end()) return it->second;
  const std::string& folder = samples.path;
  std::optional<std::string> result;
  std::string path = folder + "/sample." + extension;
  const char* arguments[] = {"ffmpeg",     "-hide_banner",
                             "-nostdin",   "-loglevel",
                             "error",      "-y",
                             "-f",         "lavfi",
                             "-i",         "testsrc2=size=1920x1080:rate=30",
                             "-f",         "lavfi",
                             "-i",         "sine=frequency=440:sample_rate=48000",
                             "-t",         "10",
                             "-c:v",       "libx264",
                             "-preset",    "ultrafast",
                             "-b:v",       "14500k",
                             "-c:a",       "aac",
                             "-ac",        "2",
                             path.c_str(), nullptr};
  pid_t child = 0;
  int status = 0;
  // posix_spawnp returns 0 on success and an error number otherwise. The path counts only if the
  // child also exited by itself with status 0; one ended by a signal leaves result empty.
  if (!folder.empty() &&
      posix_spawnp(&child, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(arguments), environ) == 0 &&
      waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result = path;
  }
  made[extension] = result;
  return result;
}

void openAsset(benchmark::State& state, const std::string& extension) {
  auto path = sample(extension);
  if (!path) {
    state.SkipWithError("ffmpeg is missing");
    return;
  }
  for (auto _ : state) {
    platform::MediaAsset asset = platform::MediaAsset::open(*path);
    benchmark::DoNotOptimize(asset.tracks().size());
  }
}

void probeFile(benchmark::State& state, const std::string& extension) {
  auto path = sample(extension);
  if (!path) {
    state.SkipWithError("ffmpeg is missing");
    return;
  }
  for (auto _ : state) {
    // A fresh context for each pass, because run() leaves an io_context stopped once its work is
    // done.
    asio::io_context context;
    auto report = asio::co_spawn(
        context, strevio::SubtitleToolsAndMediaProbeEngine::probeMediaFile(platform::Url::fileURL(*path)),
        asio::use_future);
    // Drives the coroutine to its end on this thread. Nothing else runs the context, so calling
    // get() before this would wait forever; afterwards it returns at once or rethrows what the
    // probe threw.
    context.run();
    benchmark::DoNotOptimize(report.get().durationSeconds);
  }
}

BENCHMARK_CAPTURE(openAsset, mp4, std::string("mp4"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openAsset, mkv, std::string("mkv"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(probeFile, mp4, std::string("mp4"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(probeFile, mkv, std::string("mkv"))->Unit(benchmark::kMicrosecond);

}  // namespace
