#pragma once
// A user-facing explanation of why a source cannot play (yet): what was measured and what to do. The
// texts are resolved in the interface language when the diagnostic is built and never change after.
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Engine/PartialMediaDiagnosticCode.h"

namespace strevio {

struct PartialMediaDiagnostic {
  PartialMediaDiagnosticCode code = PartialMediaDiagnosticCode::bridgeStartupFailed;
  std::string title;
  std::string measuredCause;
  std::string remediation;
  // Machine-oriented facts for a "Technical Details" disclosure; never translated.
  std::string technicalDetails;
  bool canRetryWhenMoreDataArrives = false;
  bool requiresFFmpegInstall = false;

  // The title, a line feed, then the measured cause.
  std::string summaryMessage() const;

  nlohmann::json toJson() const;
  // Strict: all seven keys required. Throws platform::JsonDecodingError.
  static PartialMediaDiagnostic fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const PartialMediaDiagnostic&, const PartialMediaDiagnostic&) = default;
};

}  // namespace strevio
