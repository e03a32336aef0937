// Arbitrary bytes as the head of a media file, with each kind of underlying extension; the sniffer must
// classify every head without reading past it, and bytes after the first 4,096 never change the verdict.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "StrevioCore/Engine/DetectedMediaContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using strevio::DetectedMediaContainer;
  static const std::optional<std::string_view> extensions[] = {std::nullopt, "", "mov", "MOV", "mp3", "aac", "mkv"};
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  for (const auto& extension : extensions) {
    const DetectedMediaContainer container = DetectedMediaContainer::sniff(head, extension);
    if (DetectedMediaContainer::fromRawValue(container.rawValue()) != container) __builtin_trap();
    if (container == DetectedMediaContainer::zeroFilledHead && size < 512) __builtin_trap();
    if (size > 4096 && DetectedMediaContainer::sniff(head.substr(0, 4096), extension) != container) __builtin_trap();
  }
  return 0;
}
