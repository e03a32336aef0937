#pragma once
// Text helpers of the localization lookup. Keys and English texts are compared in canonical
// composition (NFC), so a precomposed "é" and "e" with a combining accent name the same text.
// Counts, prefixes and suffixes are in grapheme clusters (user-perceived characters).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::TarnLocalizationText {

// The NFC form of the text; ASCII text is returned unchanged without a Unicode pass.
std::string canonical(std::string_view text);

// Byte offsets of every grapheme cluster boundary, 0 and text.size() included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

}  // namespace tarn::TarnLocalizationText
