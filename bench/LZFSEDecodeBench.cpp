// Decoding speed of the LZFSE decoder, in bytes per second of output: the largest fixture (19 FSE
// blocks of a 2 MB Japanese pack, matches reaching across blocks), a 100 KB pack in one FSE block, and
// an LZVN block of 4 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Compression/LZFSEDecoder.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(STREVIO_SOURCE_DIR) + "/tests/Platform/Compression/fixtures/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void decodeFixture(benchmark::State& state, const std::string& name) {
  const std::string compressed = fixture(name);
  const auto first = platform::LZFSEDecoder::decode(compressed, std::size_t{64} << 20);
  if (!first) {
    state.SkipWithError(first.error ? first.error->what() : "the fixture is missing");
    return;
  }
  for (auto _ : state) {
    auto result = platform::LZFSEDecoder::decode(compressed, std::size_t{64} << 20);
    benchmark::DoNotOptimize(result.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(first.bytes.size()));
}

void BM_DecodeLargestFixture(benchmark::State& state) { decodeFixture(state, "ja-2m.json.lzfse"); }
BENCHMARK(BM_DecodeLargestFixture)->Unit(benchmark::kMillisecond);

void BM_DecodeOneFSEBlock(benchmark::State& state) { decodeFixture(state, "tr-100k.json.lzfse"); }
BENCHMARK(BM_DecodeOneFSEBlock)->Unit(benchmark::kMicrosecond);

void BM_DecodeLZVNBlock(benchmark::State& state) { decodeFixture(state, "de-4095.json.lzfse"); }
BENCHMARK(BM_DecodeLZVNBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
