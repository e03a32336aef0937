#pragma once
// The kind of problem a media diagnostic reports.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class PartialMediaDiagnosticCode {
 public:
  // Declaration order is the order of allCases(); the raw values are the case names.
  enum Value : uint8_t {
    fileNotFound,
    emptyFile,
    zeroFilledHeader,
    moovAtomMissing,
    ffmpegRequired,
    unreadableOrCorrupt,
    bridgeStartupFailed,
  };

  constexpr PartialMediaDiagnosticCode(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }                   // NOLINT(google-explicit-constructor)

  static const std::array<PartialMediaDiagnosticCode, 7>& allCases();
  static std::optional<PartialMediaDiagnosticCode> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static PartialMediaDiagnosticCode fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::PartialMediaDiagnosticCode> {
  std::size_t operator()(const strevio::PartialMediaDiagnosticCode& code) const noexcept;
};
