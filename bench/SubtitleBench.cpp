// Throughput of the subtitle engine on a generated 100,000-cue SRT file (about 9 MB): reading
// (decoding and parsing), retiming, and writing SRT and WebVTT. Each stage reports MB/s of the file's
// size (the writers: of the text they write).
//
//   SubtitleBench                          runs the benchmarks
//   SubtitleBench --write-sample <path>    writes the generated file (used by compare-subtitles.sh)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"

namespace {

using namespace strevio;

// Generates one large SRT text and times the subtitle engine's stages on it, one by one and as a
// chain. The text, its copy with CR line ends and the parsed cues are each built on first use and
// then shared by reference, so the benchmarks must not change them. Those that read start from the
// text; those that retime, strip or write start from the parsed cues. The fetch of this input
// comes before each timed loop, which keeps its building out of the result. main either writes the
// text to a file or hands over to the benchmark library.
constexpr std::size_t kCueCount = 100000;

// Lines of the kind real files hold: plain and styled text, Turkish letters, dialogue dashes, sound
// descriptions and two-line cues; CR LF line ends as most files from Windows tools have.
const char* const kLines[] = {
    "Where do you think you're going at this hour?",
    "<i>I told you already, I don't know yet.</i>",
    "Bu gece \xC3\xA7ok g\xC3\xBCzel bir g\xC3\xB6ky\xC3\xBCz\xC3\xBC var, de\xC4\x9Fil mi?",
    "- Come on, we're late!\r\n- Wait for me, I can't find my keys!",
    "[door slams] Who's there? Answer me!",
    "The train leaves at seven. Don't miss it this time.",
    "JOHN: We have to talk about what happened yesterday.",
    "<font color=\"#ffff00\">Nobody saw it coming, not even us.</font>",
};

// Each unit is the whole division cut down by a remainder: 3661007 ms gives 01:01:01,007. Hours
// have no remainder, so they run on past 24, which the generated file needs: 100,000 cues at least
// a second apart span more than 27 hours.
std::string formatTime(int64_t ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return buffer;
}

std::string makeLargeSRT() {
  std::string out;
  out.reserve(kCueCount * 96);
  uint32_t state = 12345;
  int64_t start = 1000;
  for (std::size_t i = 0; i < kCueCount; ++i) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the fixed seed gives the same file on
    // every run and results stay comparable.
    state = state * 1103515245u + 12345u;
    // A cue lasts 800 to 3999 ms. The first state is 3554416254; shifted right by 16 it is 54236,
    // whose remainder by 3200 is 3036, so cue 1 lasts 3836 ms and runs from 00:00:01,000 to
    // 00:00:04,836.
    const int64_t length = 800 + (state >> 16) % 3200;
    out += std::to_string(i + 1);
    out += "\r\n";
    out += formatTime(start);
    out += " --> ";
    out += formatTime(start + length);
    out += "\r\n";
    out += kLines[(state >> 8) % (sizeof kLines / sizeof kLines[0])];
    // The second line end makes the blank line that closes a cue in SRT.
    out += "\r\n\r\n";
    // The gap of 200 to 599 ms keeps cues in order and never overlapping. After cue 1 it is 200 +
    // 189, so cue 2 starts at 5225 ms.
    start += length + 200 + (state >> 20) % 400;
  }
  return out;
}

const std::string& largeSRT() {
  static const std::string text = makeLargeSRT();
  return text;
}

const std::vector<SubtitleCue>& largeCues() {
  static const std::vector<SubtitleCue> cues = SubtitleParser::parseSRT(largeSRT());
  return cues;
}

void BM_ReadSRT(benchmark::State& state) {
  const std::string& bytes = largeSRT();
  for (auto _ : state) {
    auto cues = SubtitleParser::parseSRT(SubtitleParser::decodeSubtitleString(bytes));
    benchmark::DoNotOptimize(cues.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  // Parsed outside the timed loop, so counting the cues adds nothing to the measured time.
  state.counters["cues"] = static_cast<double>(largeCues().size());
}
BENCHMARK(BM_ReadSRT)->Unit(benchmark::kMillisecond);

// The same file with lone CR line ends, as old Mac tools wrote them.
const std::string& largeCarriageReturnSRT() {
  static const std::string text = [] {
    std::string copy;
    const std::string& source = largeSRT();
    copy.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      // Skips the CR of a CR LF pair, so the LF after it becomes the pair's single CR. Turning
      // both into CR would double every line end and put blank lines inside the cues.
      if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
      copy.push_back(source[i] == '\n' ? '\r' : source[i]);
    }
    return copy;
  }();
  return text;
}

void BM_ReadSRTWithCarriageReturns(benchmark::State& state) {
  const std::string& bytes = largeCarriageReturnSRT();
  for (auto _ : state) {
    auto cues = SubtitleParser::parseSRT(SubtitleParser::decodeSubtitleString(bytes));
    benchmark::DoNotOptimize(cues.data());
  }
  // Counts the converted text, which is one byte shorter per line end than the CR LF file; compare
  // times as well as MB/s with BM_ReadSRT.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadSRTWithCarriageReturns)->Unit(benchmark::kMillisecond);

void BM_Retime(benchmark::State& state) {
  const auto& cues = largeCues();
  for (auto _ : state) {
    auto retimed = SubtitleToolsAndMediaProbeEngine::retime(cues, 1.5, 25, 23.976);
    benchmark::DoNotOptimize(retimed.data());
  }
  // Retiming works on cues, not text, so the rate is given against the SRT file's size to set it
  // beside the reading stages.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largeSRT().size()));
}
BENCHMARK(BM_Retime)->Unit(benchmark::kMillisecond);

void BM_StripSDH(benchmark::State& state) {
  const auto& cues = largeCues();
  for (auto _ : state) {
    auto stripped = SubtitleToolsAndMediaProbeEngine::stripSDHTags(cues);
    benchmark::DoNotOptimize(stripped.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largeSRT().size()));
}
BENCHMARK(BM_StripSDH)->Unit(benchmark::kMillisecond);

void BM_WriteSRT(benchmark::State& state) {
  const auto& cues = largeCues();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = SubtitleParser::exportSRT(cues);
    // The size of the text written, known only after a pass; the last pass's value is used for the
    // rate.
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteSRT)->Unit(benchmark::kMillisecond);

void BM_WriteWebVTT(benchmark::State& state) {
  const auto& cues = largeCues();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = SubtitleToolsAndMediaProbeEngine::exportWebVTT(cues);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteWebVTT)->Unit(benchmark::kMillisecond);

// The whole sub-retime road without the disk: read, retime, write.
void BM_ReadRetimeWrite(benchmark::State& state) {
  const std::string& bytes = largeSRT();
  for (auto _ : state) {
    auto cues = SubtitleParser::parseSRT(SubtitleParser::decodeSubtitleString(bytes));
    // Only the 1.5 is passed here, without the two rates BM_Retime gives, so this step is not the
    // same work as that benchmark.
    auto retimed = SubtitleToolsAndMediaProbeEngine::retime(cues, 1.5, std::nullopt, std::nullopt);
    std::string text = SubtitleParser::exportSRT(retimed);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadRetimeWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Checked before the library sees the arguments, since it would report --write-sample as
  // unrecognized and end the run with 1.
  if (argc == 3 && std::strcmp(argv[1], "--write-sample") == 0) {
    try {
      platform::FileIO::writeFileAtomically(argv[2], largeSRT());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    std::printf("%s: %zu cues, %zu bytes\n", argv[2], kCueCount, largeSRT().size());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
