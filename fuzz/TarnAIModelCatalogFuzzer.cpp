// The model catalog, its sync record and the local servers' model lists come from the network or from
// files anyone with the user's files can change: decoding them fails cleanly or gives a value that
// encodes and decodes back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnAILocalModelListParser.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Cloud/TarnAIModelSyncMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto document = tarn::TarnAIModelCatalogDocument::decode(text);
    if (!(tarn::TarnAIModelCatalogDocument::fromJson(document.toJson()) == document)) __builtin_trap();
    (void)document.model(std::string(text.substr(0, 16)));
  } catch (const platform::JsonDecodingError&) {
  }
  if (auto value = platform::JsonReader::parse(text)) {
    try {
      const auto meta = tarn::TarnAIModelSyncMeta::fromJson(*value);
      if (!(tarn::TarnAIModelSyncMeta::fromJson(meta.toJson()) == meta)) __builtin_trap();
    } catch (const platform::JsonDecodingError&) {
    }
  }
  (void)tarn::TarnAILocalModelListParser::parseOllamaTags(text);
  (void)tarn::TarnAILocalModelListParser::parseLMStudioModels(text);
  return 0;
}
