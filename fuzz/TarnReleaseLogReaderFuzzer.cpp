// Arbitrary bytes as a release log: reading never throws, and every record it keeps codes and
// decodes back to itself and answers its derived texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnReleaseLogReader.h"
#include "TarnKit/Utilities/TarnReleaseLogRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& record : tarn::TarnReleaseLogReader::parse(text, "strevio")) {
    if (tarn::TarnReleaseLogRecord::fromJson(record.toJson()) != record) std::abort();
    (void)record.id();
    (void)record.shortDate();
    (void)record.localizedSummary(tarn::TarnLanguage::ptPT);
    (void)record.localizedDetails(tarn::TarnLanguage::zhHant);
  }
  (void)tarn::TarnReleaseLogReader::parse(text);
  return 0;
}
