#include "Platform/Text/TextDecoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>

#include "Platform/Text/UTF8.h"

namespace platform::TextDecoding {
namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

enum class OnInvalid { fail, substitute };

// Runs the whole input through one ICU converter. With OnInvalid::fail the STOP callback is installed, so
// the first illegal, unassigned or truncated sequence fails the attempt.
std::optional<std::u16string> toUTF16(std::string_view bytes, const char* converterName, OnInvalid onInvalid) {
  if (bytes.empty()) return std::u16string();
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(converterName, &status));
  if (U_FAILURE(status) || !converter) return std::nullopt;
  if (onInvalid == OnInvalid::fail) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  } else {
    // For the Unicode converters the substitute is U+FFFD, one per maximal ill-formed subpart.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) return std::nullopt;

  // No encoding used here yields more UTF-16 units than input bytes; the loop still copes if one did.
  std::u16string out(std::max<std::size_t>(bytes.size(), 16), u'\0');
  const char* source = bytes.data();
  const char* const sourceLimit = bytes.data() + bytes.size();
  std::size_t written = 0;
  for (;;) {
    UChar* target = out.data() + written;
    UChar* const targetLimit = out.data() + out.size();
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, targetLimit, &source, sourceLimit, nullptr, true, &status);
    written = static_cast<std::size_t>(target - out.data());
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    break;
  }
  out.resize(written);
  return out;
}

std::optional<std::string> decodeUTF8(std::string_view bytes) {
  std::optional<std::u16string> units = toUTF16(bytes, "UTF-8", OnInvalid::fail);
  if (!units) return std::nullopt;
  std::u16string_view view = *units;
  if (!view.empty() && view.front() == u'\uFEFF') view.remove_prefix(1);
  return UTF8::fromUTF16(view);
}

std::optional<std::string> decodeUTF16(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const char* converterName = "UTF-16BE";
  if (bytes.starts_with("\xFE\xFF")) {
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFF\xFE")) {
    converterName = "UTF-16LE";
    bytes.remove_prefix(2);
  }
  std::optional<std::u16string> units = toUTF16(bytes, converterName, OnInvalid::fail);
  if (!units) return std::nullopt;
  return UTF8::fromUTF16(*units);
}

std::optional<std::string> decodeWindows1254(std::string_view bytes) {
  // ICU's tables for this code page map its undefined bytes to C1 controls, so they are refused here.
  constexpr std::string_view undefinedBytes = "\x81\x8D\x8E\x8F\x90\x9D\x9E";
  if (bytes.find_first_of(undefinedBytes) != std::string_view::npos) return std::nullopt;
  // The table of windows-1254 as it is today (with the euro sign at 0x80).
  std::optional<std::u16string> units = toUTF16(bytes, "ibm-5350_P100-1998", OnInvalid::fail);
  if (!units) return std::nullopt;
  return UTF8::fromUTF16(*units);
}

std::optional<std::string> decodeISOLatin1(std::string_view bytes) {
  std::optional<std::u16string> units = toUTF16(bytes, "ISO-8859-1", OnInvalid::fail);
  if (!units) return std::nullopt;
  return UTF8::fromUTF16(*units);
}

}  // namespace

std::optional<std::string> decode(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8:
      return decodeUTF8(bytes);
    case TextEncoding::utf16:
      return decodeUTF16(bytes);
    case TextEncoding::windows1254:
      return decodeWindows1254(bytes);
    case TextEncoding::isoLatin1:
      return decodeISOLatin1(bytes);
  }
  return std::nullopt;
}

std::string decodeLossyUTF8(std::string_view bytes) {
  if (std::optional<std::u16string> units = toUTF16(bytes, "UTF-8", OnInvalid::substitute)) {
    return UTF8::fromUTF16(*units);
  }
  // Only reached when ICU cannot open its UTF-8 converter at all.
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const UTF8::Step step = UTF8::decodeStep(bytes, i);
    UTF8::append(out, step.codePoint);
    i += step.length;
  }
  return out;
}

}  // namespace platform::TextDecoding
