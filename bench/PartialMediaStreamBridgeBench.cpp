// The live bridge on a 60 s 1080p H.264 Matroska file: the time from start to onReadyToPlay on the copy
// rung, and the CPU time of the whole copy pass, which must stay a remux (no decode). The file is made
// once with ffmpeg in a temporary folder, which also holds the bridge's session folders and log.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "Platform/Concurrency/MainQueue.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "tests/Support/MainQueueServing.h"

namespace {

using namespace std::chrono_literals;

struct Workspace {
  std::string folder;
  std::string media;
  // The same picture without a sound track: the pass then does nothing but remux.
  std::string videoOnly;
  std::string ffmpeg;
  std::string ffprobe;
};

std::optional<std::string> which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = list.find(':', start);
    const std::string candidate = list.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// Made once per process; nullopt when ffmpeg is missing or fails.
const std::optional<Workspace>& workspace() {
  static const std::optional<Workspace> made = []() -> std::optional<Workspace> {
    const auto ffmpeg = which("ffmpeg");
    const auto ffprobe = which("ffprobe");
    if (!ffmpeg || !ffprobe) return std::nullopt;
    char pattern[] = "/tmp/strevio-bridge-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return std::nullopt;
    Workspace space{pattern, std::string(pattern) + "/film.mkv", std::string(pattern) + "/silent.mkv", *ffmpeg,
                    *ffprobe};
    // Removed with everything in it when the process ends.
    static std::string removeAtExit;
    removeAtExit = space.folder;
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(removeAtExit, error);
    });
    // The bridge's session folders go below the temporary folder.
    ::setenv("TMPDIR", space.folder.c_str(), 1);
    const std::string command = "'" + space.ffmpeg +
                                "' -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=60 "
                                "-f lavfi -i sine=frequency=440:duration=60 -c:v libx264 -preset ultrafast -g 25 "
                                "-pix_fmt yuv420p -c:a aac -shortest '" +
                                space.media + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    const std::string strip = "'" + space.ffmpeg + "' -v error -nostdin -y -i '" + space.media + "' -map 0:v -c copy '" +
                              space.videoOnly + "'";
    if (std::system(strip.c_str()) != 0) return std::nullopt;
    return space;
  }();
  return made;
}

double childCPUSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool isCompleted(const strevio::PartialBridgeState& state) {
  return std::holds_alternative<strevio::PartialBridgeState::Completed>(state.value());
}
bool isFailed(const strevio::PartialBridgeState& state) {
  return std::holds_alternative<strevio::PartialBridgeState::Failed>(state.value());
}

// range(0): 1 for the file with its sound track (which the copy rung encodes to AAC), 0 for the picture alone.
void BM_BridgeStartToReadyOnTheCopyRung(benchmark::State& state) {
  const auto& space = workspace();
  if (!space) {
    state.SkipWithError("ffmpeg or ffprobe missing");
    return;
  }
  const std::string& media = state.range(0) == 1 ? space->media : space->videoOnly;
  strevio::PartialMediaStreamBridge::Options options;
  options.logger = std::make_shared<tarn::TarnAppLogger>(
      "StrevioBridgeBench", platform::Url::fileURL(space->folder + "/logs", true), 1 << 22, 1,
      tarn::TarnAppLogger::VersionProvider{});
  double passCPU = 0;
  double readySeconds = 0;
  for (auto _ : state) {
    strevio::PartialMediaStreamBridge bridge(platform::Url::fileURL(space->ffmpeg),
                                             platform::Url::fileURL(space->ffprobe), options);
    std::optional<std::chrono::steady_clock::time_point> readyAt;
    bridge.onReadyToPlay = [&](const platform::Url&, const strevio::PartialBridgeLiveStatus&,
                               const std::optional<strevio::BridgeMediaProbe>&) {
      readyAt = std::chrono::steady_clock::now();
    };
    const double cpuBefore = childCPUSeconds();
    const auto startedAt = std::chrono::steady_clock::now();
    bridge.start(platform::Url::fileURL(media),
                 strevio::PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
    if (!strevio::test::serveMainQueueUntil([&] { return readyAt.has_value() || isFailed(bridge.state()); }, 60s) ||
        !readyAt) {
      state.SkipWithError("the bridge did not become ready");
      return;
    }
    const double ready = std::chrono::duration<double>(*readyAt - startedAt).count();
    state.SetIterationTime(ready);
    readySeconds += ready;
    state.PauseTiming();
    if (!strevio::test::serveMainQueueUntil([&] { return isCompleted(bridge.state()) || isFailed(bridge.state()); },
                                            120s) ||
        !isCompleted(bridge.state()) ||
        bridge.state().liveStatus()->profile != strevio::BridgeEncodingProfile::copyH264MPEGTS) {
      state.SkipWithError("the copy pass did not complete");
      return;
    }
    // ffprobe's and the first pass's CPU time, both reaped by now.
    passCPU += childCPUSeconds() - cpuBefore;
    bridge.stopSession();
    strevio::test::serveMainQueueFor(50ms);
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["readySeconds"] = readySeconds / iterations;
  state.counters["copyPassCPUSeconds"] = passCPU / iterations;
  // A decode of 60 s of 1080p takes several CPU seconds; the video's remux a small fraction of one.
  state.counters["cpuPerMediaSecond"] = passCPU / iterations / 60.0;
}
BENCHMARK(BM_BridgeStartToReadyOnTheCopyRung)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
