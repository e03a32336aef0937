// Reading time of the JSON reader over long arrays: empty objects ("[{},{},…]", the shape whose cost
// grows fastest with its length when a reader does extra work per closing brace), and library-like
// records of seven members each. Reports items per second and bytes per second of the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "Platform/Json/JsonReader.h"

namespace {

std::string emptyObjects(int64_t count) {
  std::string text = "[";
  for (int64_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
  text += "]";
  return text;
}

std::string records(int64_t count) {
  std::string text = "[";
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ",\n";
    text += fmt::format(
        R"({{"addedAt":"2024-05-01T12:00:00Z","durationSeconds":{}.5,"id":"6F9619FF-8B86-D011-B42D-00C04FC9{:04X}",)"
        R"("isRemoteStream":false,"lastPositionSeconds":12.25,"title":"Episode {}","url":"file:///media/show/e{}.mkv"}})",
        i % 7200, i % 65536, i, i);
  }
  text += "]";
  return text;
}

void readAll(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto value = platform::JsonReader::parse(text);
    if (!value) state.SkipWithError("the text did not read");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_EmptyObjects(benchmark::State& state) { readAll(state, emptyObjects(state.range(0))); }
BENCHMARK(BM_EmptyObjects)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LibraryRecords(benchmark::State& state) { readAll(state, records(state.range(0))); }
BENCHMARK(BM_LibraryRecords)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
