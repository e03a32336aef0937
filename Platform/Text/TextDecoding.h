#pragma once
// Strict text decoders: each fails (nullopt) on any byte sequence that is invalid in its encoding,
// so that callers can try one encoding after another. Results are UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class TextEncoding { utf8, utf16, windows1254, isoLatin1 };

namespace TextDecoding {

// utf8: a leading byte-order mark is dropped.
// utf16: the byte-order mark decides the byte order and is dropped; without one, big-endian.
//        An odd byte count or an unpaired surrogate fails.
// windows1254: the bytes that code page leaves undefined (0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E)
//        fail.
// isoLatin1: every byte maps to the code point of the same value.
std::optional<std::string> decode(std::string_view bytes, TextEncoding encoding);

enum class ByteOrder { bigEndian, littleEndian };
// Strict UTF-16 as decode(bytes, TextEncoding::utf16) reads it, but text without a byte-order mark is
// read in the given order.
std::optional<std::string> decodeUTF16(std::string_view bytes, ByteOrder unmarkedOrder);

// Never fails: every ill-formed UTF-8 sequence becomes U+FFFD.
std::string decodeLossyUTF8(std::string_view bytes);

}  // namespace TextDecoding
}  // namespace platform
