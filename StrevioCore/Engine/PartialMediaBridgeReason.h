#pragma once
// Why a source plays through the live stream bridge instead of directly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Localization/TarnLanguage.h"

namespace strevio {

class PartialMediaBridgeReason {
 public:
  // Declaration order is the order of allCases(); the raw values are the case names.
  enum Value : uint8_t {
    incompleteDownloadExtension,
    sparsePreallocatedFile,
    activelyGrowingFile,
    nonNativeLocalContainer,
    nonNativeRemoteStream,
    // Chosen by the playback controller when the platform player fails on a source the preflight let
    // through; the preflight itself never gives it.
    avPlayerFailureFallback,
  };

  constexpr PartialMediaBridgeReason(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }                 // NOLINT(google-explicit-constructor)

  static const std::array<PartialMediaBridgeReason, 6>& allCases();
  static std::optional<PartialMediaBridgeReason> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  // The label in the interface language (TarnLanguage::current() unless one is given).
  std::string localizedLabel(std::optional<tarn::TarnLanguage> language = std::nullopt) const;
  // The source is still being downloaded: the first three cases.
  bool isPartialOrTorrentSource() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static PartialMediaBridgeReason fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::PartialMediaBridgeReason> {
  std::size_t operator()(const strevio::PartialMediaBridgeReason& reason) const noexcept;
};
