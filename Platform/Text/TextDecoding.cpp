#include "Platform/Text/TextDecoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// Strict UTF-16 in the given byte order, straight to UTF-8 in a string of the exact size: an unpaired
// surrogate fails, as with ICU's converters and the stop callback, and no UTF-16 copy is made.
std::optional<std::string> decodeUTF16Units(std::string_view bytes, bool littleEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const std::size_t count = bytes.size() / 2;
  auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char32_t>(littleEndian ? (second << 8) | first : (first << 8) | second);
  };
  auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  // Calls f(code point) for each, or returns false at the first unpaired surrogate.
  auto forEachCodePoint = [&](auto&& f) {
    for (std::size_t i = 0; i < count; ++i) {
      const char32_t u = unit(i);
      if (isHigh(u)) {
        if (i + 1 >= count || !isLow(unit(i + 1))) return false;
        f(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
        ++i;
      } else if (isLow(u)) {
        return false;
      } else {
        f(u);
      }
    }
    return true;
  };
  std::size_t size = 0;
  if (!forEachCodePoint([&](char32_t c) { size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; })) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(size);
  forEachCodePoint([&](char32_t c) { UTF8::append(out, c); });
  return out;
}

std::optional<std::string> decodeMarkedUTF16(std::string_view bytes, ByteOrder unmarkedOrder) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  if (bytes.starts_with("\xFE\xFF")) return decodeUTF16Units(bytes.substr(2), false);
  if (bytes.starts_with("\xFF\xFE")) return decodeUTF16Units(bytes.substr(2), true);
  return decodeUTF16Units(bytes, unmarkedOrder == ByteOrder::littleEndian);
}

// A single-byte code page as a table of each byte's UTF-8 form, taken once from ICU's own converter so
// that the result is exactly ICU's. Text is then decoded in one pass into a string of the exact size,
// without the UTF-16 copy (three times the input) that converting through ICU needs.
class SingleByteTable {
 public:
  SingleByteTable(const char* converterName, std::string_view undefinedBytes) {
    for (unsigned value = 0; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      Entry& entry = entries_[value];
      if (undefinedBytes.find(byte) != std::string_view::npos) continue;
      const std::optional<std::u16string> units = toUTF16(std::string_view(&byte, 1), converterName, OnInvalid::fail);
      if (!units || units->empty()) continue;
      const std::string utf8 = UTF8::fromUTF16(*units);
      if (utf8.size() > sizeof entry.bytes) continue;
      std::copy(utf8.begin(), utf8.end(), entry.bytes);
      entry.length = static_cast<uint8_t>(utf8.size());
    }
  }

  std::optional<std::string> decode(std::string_view bytes) const {
    std::size_t size = 0;
    for (const char byte : bytes) {
      const uint8_t length = entries_[static_cast<unsigned char>(byte)].length;
      if (length == 0) return std::nullopt;
      size += length;
    }
    std::string out(size, '\0');
    char* p = out.data();
    for (const char byte : bytes) {
      const Entry& entry = entries_[static_cast<unsigned char>(byte)];
      for (uint8_t k = 0; k < entry.length; ++k) *p++ = entry.bytes[k];
    }
    return out;
  }

 private:
  struct Entry {
    char bytes[3] = {};
    uint8_t length = 0;  // 0: the byte is not defined in the code page
  };
  std::array<Entry, 256> entries_{};
};

std::optional<std::string> decodeWindows1254(std::string_view bytes) {
  // The table of windows-1254 as it is today (with the euro sign at 0x80). ICU maps the bytes this code
  // page leaves undefined to C1 controls, so they are refused here.
  static const SingleByteTable table("ibm-5350_P100-1998", "\x81\x8D\x8E\x8F\x90\x9D\x9E");
  return table.decode(bytes);
}

std::optional<std::string> decodeISOLatin1(std::string_view bytes) {
  static const SingleByteTable table("ISO-8859-1", "");
  return table.decode(bytes);
}

}  // namespace

std::optional<std::string> decode(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8:
      return decodeUTF8(bytes);
    case TextEncoding::utf16:
      return decodeMarkedUTF16(bytes, ByteOrder::bigEndian);
    case TextEncoding::windows1254:
      return decodeWindows1254(bytes);
    case TextEncoding::isoLatin1:
      return decodeISOLatin1(bytes);
  }
  return std::nullopt;
}

std::optional<std::string> decodeUTF16(std::string_view bytes, ByteOrder unmarkedOrder) {
  return decodeMarkedUTF16(bytes, unmarkedOrder);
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
