#include "TarnKit/Cloud/TarnFeedbackService.h"

#include <errno.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Text/TextScanning.h"

namespace tarn {

std::string TarnFeedbackService::resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback) {
  return resolvedCurrentAppName(bundle, fallback, program_invocation_short_name ? program_invocation_short_name : "");
}

std::string TarnFeedbackService::resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback,
                                                        const std::string& processName) {
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    if (const auto value = bundle.stringValue(key)) {
      const auto trimmed = platform::TextScanning::trimWhitespaceAndNewlines(*value);
      if (!trimmed.empty()) return std::string(trimmed);
    }
  }
  const auto trimmed = platform::TextScanning::trimWhitespaceAndNewlines(processName);
  if (!trimmed.empty()) return std::string(trimmed);
  return fallback;
}

}  // namespace tarn
