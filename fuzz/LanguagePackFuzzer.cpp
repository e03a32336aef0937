// Language pack files are outside input: any bytes must decode (or be refused) without a crash, and
// the catalog built from them must answer lookups of any text. The input is also split at NUL bytes
// into a template source, its target and an English text, to drive template matching directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Localization/CompiledTemplate.h"
#include "TarnKit/Localization/LoadedLanguageCatalog.h"
#include "TarnKit/Localization/TarnLanguagePackReader.h"
#include "TarnKit/Localization/TarnLocalizationPack.h"

namespace {

// Each placeholder replaced by a short capture, so that the English text fits its own template.
std::string sampleEnglish(const tarn::CompiledTemplate& compiled) {
  std::string text;
  const auto& literals = compiled.sourceLiterals();
  for (std::size_t i = 0; i < literals.size(); ++i) {
    if (i > 0) text += "7";
    text += literals[i];
  }
  return text;
}

void exerciseCatalog(const tarn::TarnLanguagePackReader::Contents& contents, std::string_view raw) {
  const tarn::LoadedLanguageCatalog catalog(contents.strings, contents.templates);
  int budget = 16;
  for (const auto& [key, value] : contents.strings) {
    if (budget-- == 0) break;
    (void)catalog.lookup(key, key);
  }
  budget = 16;
  for (const auto& [source, target] : contents.templates) {
    if (budget-- == 0) break;
    if (auto compiled = tarn::CompiledTemplate::compile(source, target)) {
      (void)catalog.lookup(std::nullopt, sampleEnglish(*compiled));
    }
  }
  (void)catalog.lookup(raw, raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto pack = tarn::TarnLocalizationPack::decode(input)) {
    // Whatever decodes must survive its own encoding unchanged.
    if (tarn::TarnLocalizationPack::fromJson(pack->toJson()) != pack) __builtin_trap();
  }
  if (auto contents = tarn::TarnLanguagePackReader::decodeCatalogData(input)) exerciseCatalog(*contents, input);
  (void)tarn::TarnLanguagePackReader::decodeOverrideData(input);

  const std::size_t firstCut = input.find('\0');
  if (firstCut != std::string_view::npos) {
    const std::string_view source = input.substr(0, firstCut);
    std::string_view rest = input.substr(firstCut + 1);
    const std::size_t secondCut = rest.find('\0');
    const std::string_view target = rest.substr(0, secondCut);
    const std::string_view english = secondCut == std::string_view::npos ? source : rest.substr(secondCut + 1);
    if (auto compiled = tarn::CompiledTemplate::compile(source, target)) {
      (void)compiled->apply(english);
      (void)compiled->apply(sampleEnglish(*compiled));
      const tarn::LoadedLanguageCatalog catalog({}, {{std::string(source), std::string(target)}});
      (void)catalog.lookup(std::nullopt, english);
    }
  }
  return 0;
}
