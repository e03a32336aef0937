// Streamed chat replies are outside input: any bytes, cut into any pieces, must frame into lines and
// decode into events without crashing; the lines must not depend on where the pieces were cut, and
// every delta handed on is non-empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Cloud/TarnAIChatWire.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnAIStreamDecoder.h"
#include "TarnKit/Cloud/TarnAIStreamLineSplitter.h"

namespace {

std::vector<std::string> linesOf(std::string_view bytes, std::size_t pieceSize, std::size_t maxLine) {
  tarn::TarnAIStreamLineSplitter splitter(maxLine);
  std::vector<std::string> lines;
  auto collect = [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  };
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) splitter.feed(bytes.substr(at, pieceSize), collect);
  splitter.finish(collect);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const tarn::TarnAIProvider provider = tarn::TarnAIProvider::allCases[data[0] % 3];
  const std::size_t pieceSize = 1 + data[1] % 17;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // A small line limit reaches the dropping of over-long lines too.
  const std::size_t maxLine = (data[1] & 0x80) ? 64 : tarn::TarnAIStreamLineSplitter::defaultMaxLineBytes;

  const std::vector<std::string> whole = linesOf(bytes, bytes.size() + 1, maxLine);
  if (linesOf(bytes, pieceSize, maxLine) != whole) __builtin_trap();
  bool afterErrorEvent = false;
  for (const std::string& line : whole) {
    const tarn::TarnAIStreamEvent event = tarn::TarnAIStreamDecoder::decodeLine(provider, line, afterErrorEvent);
    afterErrorEvent = event.announcesError;
    if (event.delta && event.delta->empty()) __builtin_trap();
    if (provider != tarn::TarnAIProvider::veyraCredits && event.balance.hasAny()) __builtin_trap();
    // An error event reads as an HTTP error status, whatever it holds.
    if (event.failure) {
      const tarn::TarnAIClientError error = tarn::TarnAIChatWire::parseStreamError(*event.failure);
      if (error.kind() == tarn::TarnAIClientError::Kind::httpError &&
          (error.statusCode() < 400 || error.statusCode() > 599))
        __builtin_trap();
    }
  }
  return 0;
}
