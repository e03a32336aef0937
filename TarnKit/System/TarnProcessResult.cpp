#include "TarnKit/System/TarnProcessResult.h"

#include <string_view>

#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

std::string decodedText(std::string_view bytes) {
  if (platform::UnicodeText::isValidUTF8(bytes)) return std::string(bytes);
  return platform::TextDecoding::decodeLossyUTF8(bytes);
}

}  // namespace

std::string TarnProcessResult::stdoutString() const { return decodedText(stdout); }

std::string TarnProcessResult::stderrString() const { return decodedText(stderr); }

}  // namespace tarn
