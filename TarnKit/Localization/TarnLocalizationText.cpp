#include "TarnKit/Localization/TarnLocalizationText.h"

#include <algorithm>

#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnLocalizationText {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string canonical(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  return platform::UnicodeText::nfc(text);
}

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
  std::vector<std::size_t> boundaries{0};
  if (isAscii(text)) {
    // Every ASCII character is its own cluster except CR LF.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      boundaries.push_back(i + 1);
    }
    return boundaries;
  }
  // Segmentation restarted at a true boundary finds the same following boundary, and deciding a
  // boundary needs only the code point after it; so each cluster is found in a small window that
  // ends on a code point start and still holds one full code point after the cluster.
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t window = 64;
    std::size_t clusterLength = 0;
    while (true) {
      std::size_t end = std::min(text.size(), position + window);
      while (end < text.size() && end > position + 1 && isContinuationByte(text[end])) --end;
      const std::string_view part = text.substr(position, end - position);
      clusterLength = platform::UnicodeText::graphemePrefix(part, 1).size();
      if (end == text.size() || position + clusterLength < end) break;
      window *= 2;
    }
    if (clusterLength == 0) clusterLength = 1;
    position = std::min(text.size(), position + clusterLength);
    boundaries.push_back(position);
  }
  return boundaries;
}

}  // namespace tarn::TarnLocalizationText
