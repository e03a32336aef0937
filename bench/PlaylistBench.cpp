// Throughput of the IPTV playlist parser on a generated 100,000-channel extended M3U (about 17 MB):
// attributes on every #EXTINF line, commas and quotes inside some of them, Cyrillic names on a tenth of
// the channels, and a third of the entries relative to the list's own location. Reports MB/s of the
// file's size, in wall time for the whole parser (which reads a list this large on several threads) and
// for one thread alone, MB/s of JSON text for writing the channels' rows as `m3u-list --json` does, and
// MB/s of the list for reading it and writing its rows at once, as that command does.
//
//   PlaylistBench                          runs the benchmarks
//   PlaylistBench --write-sample <path>    writes the generated list (used by compare-playlists.sh)
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Json/JsonStreamWriter.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/M3UPlaylistParser.h"

namespace {

using namespace strevio;

constexpr std::size_t kChannelCount = 100000;

const char* const kGroups[] = {
    "News",
    "Sports",
    "Movies, Series",
    "Kids",
    "Music",
    "Documentary",
    "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8",
    "Entertainment",
};

std::string makeLargePlaylist() {
  std::string out = "#EXTM3U x-tvg-url=\"https://epg.example.com/guide.xml.gz\"\n";
  out.reserve(kChannelCount * 180);
  uint32_t state = 2024;
  for (std::size_t i = 1; i <= kChannelCount; ++i) {
    state = state * 1103515245u + 12345u;
    const char* group = kGroups[(state >> 8) % (sizeof kGroups / sizeof kGroups[0])];
    const std::string name = i % 10 == 0 ? fmt::format("\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9 {}", i)
                                         : fmt::format("Channel {} HD", i);
    // Every seventh title carries a comma and quotes of its own.
    const std::string title = i % 7 == 0 ? name + " (FHD, \"50fps\")" : name;
    out += fmt::format(
        "#EXTINF:-1 tvg-id=\"{}.us\" tvg-name=\"{}\" tvg-logo=\"https://img.example.com/{}.png\" "
        "group-title=\"{}\",{}\n",
        i, name, i, group, title);
    if (i % 3 == 0) {
      out += fmt::format("live/{}/index.m3u8\n", i);
    } else {
      out += fmt::format("http://iptv.example.com/live/{}.ts\n", i);
    }
  }
  return out;
}

const std::string& largePlaylist() {
  static const std::string text = makeLargePlaylist();
  return text;
}

void BM_ParseExtendedM3U(benchmark::State& state) {
  const std::string& text = largePlaylist();
  const platform::Url base = platform::Url::fileURL("/srv/iptv/lists/large.m3u");
  std::size_t channels = 0;
  for (auto _ : state) {
    auto parsed = M3UPlaylistParser::parse(text, base);
    channels = parsed.size();
    benchmark::DoNotOptimize(parsed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["channels"] = static_cast<double>(channels);
}
// Wall time: lists this large are read on several threads.
BENCHMARK(BM_ParseExtendedM3U)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work on the calling thread alone.
void BM_ParseExtendedM3USingleThread(benchmark::State& state) {
  const std::string& text = largePlaylist();
  const platform::Url base = platform::Url::fileURL("/srv/iptv/lists/large.m3u");
  for (auto _ : state) {
    auto parsed = M3UPlaylistParser::detail::parseExtendedM3U(text, base, 1);
    benchmark::DoNotOptimize(parsed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseExtendedM3USingleThread)->Unit(benchmark::kMillisecond);

// The same list under a web base: relative entries resolve as references.
void BM_ParseExtendedM3UWebBase(benchmark::State& state) {
  const std::string& text = largePlaylist();
  const platform::Url base = platform::Url::parse("https://iptv.example.com/lists/large.m3u").value();
  for (auto _ : state) {
    auto parsed = M3UPlaylistParser::parse(text, base);
    benchmark::DoNotOptimize(parsed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseExtendedM3UWebBase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The channels as JSON strings, the way `m3u-list --json` writes its rows (title, address, group):
// MB/s of the text written.
void BM_WriteChannelsAsJson(benchmark::State& state) {
  const auto channels = M3UPlaylistParser::parse(largePlaylist(), platform::Url::fileURL("/srv/iptv/lists/large.m3u"));
  std::string out;
  std::size_t written = 0;
  for (auto _ : state) {
    out.clear();
    for (const auto& channel : channels) {
      out += "{\"title\":";
      platform::JsonStreamWriter::appendString(out, channel.title);
      out += ",\"url\":";
      platform::JsonStreamWriter::appendString(out, channel.url.absoluteString());
      if (channel.groupTitle) {
        out += ",\"group\":";
        platform::JsonStreamWriter::appendString(out, *channel.groupTitle);
      }
      out += "},";
    }
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
BENCHMARK(BM_WriteChannelsAsJson)->Unit(benchmark::kMillisecond);

// What `m3u-list --json` does with a list: its channels handed out piece by piece as it is read, and
// each piece's rows written as JSON on the thread that reads it. Wall time, MB/s of the list.
class JsonRows final : public M3UPlaylistParser::ChannelVisitor {
 public:
  void beginPiece(std::size_t piece, std::size_t textBytes) override {
    pieces_[piece].text.clear();
    pieces_[piece].text.reserve(textBytes);
  }
  void visit(std::size_t piece, M3UPlaylistParser::ChannelView& channel) override {
    std::string& out = pieces_[piece].text;
    out += ",{\"title\":";
    platform::JsonStreamWriter::appendString(out, channel.title);
    out += ",\"url\":";
    platform::JsonStreamWriter::appendString(out, channel.url.absoluteString());
    if (channel.groupTitle) {
      out += ",\"group\":";
      platform::JsonStreamWriter::appendString(out, *channel.groupTitle);
    }
    out += '}';
  }
  const char* data() const { return pieces_[0].text.data(); }

 private:
  struct alignas(64) Piece {
    std::string text;
  };
  std::array<Piece, M3UPlaylistParser::kMostPieces> pieces_;
};

void BM_ListChannelsAsJson(benchmark::State& state) {
  const std::string& text = largePlaylist();
  const platform::Url base = platform::Url::fileURL("/srv/iptv/lists/large.m3u");
  for (auto _ : state) {
    JsonRows rows;
    M3UPlaylistParser::visitChannels(text, base, rows);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ListChannelsAsJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-sample") == 0) {
    try {
      platform::FileIO::writeFileAtomically(argv[2], largePlaylist());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    std::printf("%s: %zu channels, %zu bytes\n", argv[2], kChannelCount, largePlaylist().size());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
