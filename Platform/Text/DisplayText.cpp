/*
 * Rebuilds text one decoded step at a time, with U+FFFD in place of what the target must not
 * receive. Each loop advances by step.length, so it needs that to be at least one for ill-formed
 * input too.
 */
#include "Platform/Text/DisplayText.h"

#include <utility>

#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UTF8.h"

namespace platform::DisplayText {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Tests code points, not bytes, so a C1 control encoded as two bytes, such as C2 9B, is caught as
// well.
bool isControl(char32_t c) { return (c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string forJson(std::string_view bytes) {
  if (TextScanning::isValidUTF8(bytes)) return std::string(bytes);
  std::string out;
  // Only a starting size: one replaced byte grows to three.
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const UTF8::Step step = UTF8::decodeStep(bytes, at);
    if (step.valid) {
      out.append(bytes.substr(at, step.length));
    } else {
      out.append(kReplacement);
    }
    at += step.length;
  }
  return out;
}

std::string forJson(std::string&& bytes) {
  if (TextScanning::isValidUTF8(bytes)) return std::move(bytes);
  return forJson(std::string_view(bytes));
}

std::string forTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const UTF8::Step step = UTF8::decodeStep(bytes, at);
    if (step.valid) {
      if (isControl(step.codePoint)) {
        out.append(kReplacement);
      } else {
        out.append(bytes.substr(at, step.length));
      }
    } else {
      for (std::size_t k = at; k < at + step.length; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        // Ill-formed input is judged byte by byte: a lone 0xE9 stays, a lone 0x9B is replaced.
        if (byte >= 0x80 && byte <= 0x9F) {
          out.append(kReplacement);
        } else {
          out.push_back(static_cast<char>(byte));
        }
      }
    }
    at += step.length;
  }
  return out;
}

std::string fourCharacterCode(std::string_view code) {
  std::string out;
  out.reserve(code.size());
  for (std::size_t at = 0; at < code.size();) {
    const UTF8::Step step = UTF8::decodeStep(code, at);
    // This range fits in one char, so the cast loses nothing. "avc1" passes unchanged, while a
    // lone 0xA9 byte becomes U+FFFD.
    if (step.valid && step.codePoint >= 0x20 && step.codePoint <= 0x7E) {
      out.push_back(static_cast<char>(step.codePoint));
    } else {
      out.append(kReplacement);
    }
    at += step.length;
  }
  return out;
}

}  // namespace platform::DisplayText
