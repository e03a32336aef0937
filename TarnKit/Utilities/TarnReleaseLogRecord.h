#pragma once
// One line of an application's release notes: one release step of one application of the suite.
// Decoding is tolerant: a missing or null key takes its default, a key of the wrong type fails.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

struct TarnReleaseLogRecord {
  std::string timestamp;
  std::string app;
  std::string fromVersion = "0.0.0";
  std::string toVersion = "1.0.0";
  int64_t fromBuild = 0;
  int64_t toBuild = 100;
  // The raw value of a TarnVersionBumpKind, kept as free text.
  std::string bumpKind = "patch";
  std::string section = "Changed";
  std::string summary;
  std::vector<std::string> details;
  // Keyed by TarnLanguage codes ("en", "pt-BR", "zh-Hans").
  std::map<std::string, std::string> summaryI18n;
  std::map<std::string, std::vector<std::string>> detailsI18n;
  std::string gitCommit;

  // timestamp-app-toVersion-toBuild.
  std::string id() const;
  // The first ten characters of the time stamp: its date.
  std::string shortDate() const;

  // The text in the language, else its fallback parent's, else English, else summary.
  std::string localizedSummary(TarnLanguage language) const;
  // The same chain over detailsI18n (a list counts when it has a line), ending with details.
  std::vector<std::string> localizedDetails(TarnLanguage language) const;

  // All thirteen keys; the maps under "summary_i18n" and "details_i18n".
  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError for a value that is not an object or a key of the wrong type.
  static TarnReleaseLogRecord fromJson(const nlohmann::json& value);

  friend bool operator==(const TarnReleaseLogRecord&, const TarnReleaseLogRecord&) = default;
};

}  // namespace tarn
