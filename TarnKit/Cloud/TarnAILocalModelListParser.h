#pragma once
// The model lists of local model servers: Ollama's /api/tags ("models": [{"name", "size"}]) and
// LM Studio's /v1/models ("data": [{"id"}]). Tolerant of what the servers add; one element that is not
// an object voids the whole list, as does a body that is not such an object. Never throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::TarnAILocalModelListParser {

struct Entry {
  std::string name;
  std::optional<int64_t> sizeBytes;
};

// Elements without a non-empty "name" are skipped. "size": a number, its fraction dropped; one that is
// not finite, negative or beyond the 64-bit range is absent.
std::optional<std::vector<Entry>> parseOllamaTags(std::string_view body);
// Elements without a non-empty "id" are skipped; sizes are always absent.
std::optional<std::vector<Entry>> parseLMStudioModels(std::string_view body);

}  // namespace tarn::TarnAILocalModelListParser
