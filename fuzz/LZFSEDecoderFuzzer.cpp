// Arbitrary bytes through the LZFSE decoder. Whatever it accepts must decode again to the same bytes
// under a limit of exactly their size, and fail with the limit error one byte below it; whatever it
// rejects leaves no output behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Compression/LZFSEDecoder.h"

namespace {

// Small enough for many runs a second, large enough for streams of several blocks.
constexpr std::size_t kLimit = std::size_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto result = platform::LZFSEDecoder::decode(input, kLimit);
  if (!result) {
    if (!result.bytes.empty()) std::abort();
    return 0;
  }
  if (result.bytes.size() > kLimit) std::abort();
  const auto again = platform::LZFSEDecoder::decode(input, result.bytes.size());
  if (!again || again.bytes != result.bytes) std::abort();
  if (!result.bytes.empty()) {
    const auto below = platform::LZFSEDecoder::decode(input, result.bytes.size() - 1);
    if (below || below.error->reason() != platform::LZFSEDecodingError::Reason::outputLimitExceeded) std::abort();
  }
  return 0;
}
