/*
 * Joins a diagnostic's texts into a short summary and converts the whole diagnostic to and from
 * JSON. The code is nested through its own conversion, the other fields are stored directly.
 */
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

std::string PartialMediaDiagnostic::summaryMessage() const { return title + "\n" + measuredCause; }

nlohmann::json PartialMediaDiagnostic::toJson() const {
  return nlohmann::json{
      {"code", code.toJson()},
      {"title", title},
      {"measuredCause", measuredCause},
      {"remediation", remediation},
      {"technicalDetails", technicalDetails},
      {"canRetryWhenMoreDataArrives", canRetryWhenMoreDataArrives},
      {"requiresFFmpegInstall", requiresFFmpegInstall},
  };
}

PartialMediaDiagnostic PartialMediaDiagnostic::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  // Fetched raw because the code has its own parser, which receives the key's full path for its
  // error messages.
  const nlohmann::json* code = reader.raw("code");
  if (!code) reader.fail("code", "is required");
  // Values are matched to members by position, so this order must follow the struct's declaration;
  // swapping two of the adjacent strings would still compile.
  return PartialMediaDiagnostic{
      PartialMediaDiagnosticCode::fromJson(*code, reader.keyPath("code")),
      reader.requiredString("title"),
      reader.requiredString("measuredCause"),
      reader.requiredString("remediation"),
      reader.requiredString("technicalDetails"),
      reader.requiredBool("canRetryWhenMoreDataArrives"),
      reader.requiredBool("requiresFFmpegInstall"),
  };
}

}  // namespace strevio
