/*
 * Maps diagnostic codes to their raw texts and back, and builds the JSON form and the hash on
 * those texts. The enum value indexes the text table, while parsing walks allCases() until a text
 * matches.
 */
#include "StrevioCore/Engine/PartialMediaDiagnosticCode.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// Indexed by the enum value, so the order must follow the declaration: moovAtomMissing is 3 and
// reads the fourth entry.
constexpr std::array<std::string_view, 7> kRawValues{
    "fileNotFound",   "emptyFile",           "zeroFilledHeader",    "moovAtomMissing",
    "ffmpegRequired", "unreadableOrCorrupt", "bridgeStartupFailed",
};

}  // namespace

const std::array<PartialMediaDiagnosticCode, 7>& PartialMediaDiagnosticCode::allCases() {
  static const std::array<PartialMediaDiagnosticCode, 7> cases{
      fileNotFound,   emptyFile,           zeroFilledHeader,    moovAtomMissing,
      ffmpegRequired, unreadableOrCorrupt, bridgeStartupFailed,
  };
  return cases;
}

// Compares the whole text with case, so "EmptyFile" finds nothing although "emptyFile" does.
std::optional<PartialMediaDiagnosticCode> PartialMediaDiagnosticCode::fromRawValue(std::string_view rawValue) {
  for (PartialMediaDiagnosticCode code : allCases()) {
    if (code.rawValue() == rawValue) return code;
  }
  return std::nullopt;
}

std::string_view PartialMediaDiagnosticCode::rawValue() const { return kRawValues[value_]; }

nlohmann::json PartialMediaDiagnosticCode::toJson() const { return std::string(rawValue()); }

PartialMediaDiagnosticCode PartialMediaDiagnosticCode::fromJson(const nlohmann::json& value, const std::string& path) {
  const std::string where = path.empty() ? "value" : path;
  // A non-string is refused first, so that get_ref cannot raise the JSON library's own exception.
  // An unknown string is quoted in the error further down.
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a diagnostic code string");
  if (auto code = fromRawValue(value.get_ref<const std::string&>())) return *code;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a diagnostic code");
}

}  // namespace strevio

// Hashes the raw text, which is the same for equal codes, so it agrees with equality.
std::size_t std::hash<strevio::PartialMediaDiagnosticCode>::operator()(
    const strevio::PartialMediaDiagnosticCode& code) const noexcept {
  return std::hash<std::string_view>{}(code.rawValue());
}
