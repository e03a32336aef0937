/*
 * Gives each bridge reason its stable text, its English and Turkish labels and its JSON form. A
 * single table indexed by the enum value supplies all the texts, and parsing runs the other way by
 * comparing the raw texts of allCases(). Hashing goes through the same raw text.
 */
#include "StrevioCore/Engine/PartialMediaBridgeReason.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {
namespace {

// One table row: the raw value is the identifier used in JSON, the other two are shown to the
// user.
struct CaseInfo {
  std::string_view rawValue;
  std::string_view english;
  std::string_view turkish;
};

// Rows must stay in the enum's declaration order, because value_ is the index:
// nonNativeLocalContainer is 3 and so takes the fourth row, "Instant live container bridge".
// Renaming a raw value makes JSON written with the old name fail to parse.
constexpr std::array<CaseInfo, 6> kCases{{
    {"incompleteDownloadExtension", "Incomplete download file (live bridge)", "Yarım inmiş dosya (canlı akış köprüsü)"},
    {"sparsePreallocatedFile", "Partially downloaded torrent file (sparse)", "Kısmen inmiş torrent dosyası (seyrek)"},
    {"activelyGrowingFile", "Actively downloading media", "İndirmesi devam eden medya"},
    {"nonNativeLocalContainer", "Instant live container bridge", "Anlık canlı kapsayıcı köprüsü"},
    {"nonNativeRemoteStream", "Live HTTP torrent/network stream bridge", "Canlı HTTP torrent/ağ akış köprüsü"},
    {"avPlayerFailureFallback", "Fault-tolerant fallback bridge", "Hata toleranslı kurtarma köprüsü"},
}};

}  // namespace

// fromRawValue() searches only this list, so a new enumerator has to be added here as well as to
// kCases.
const std::array<PartialMediaBridgeReason, 6>& PartialMediaBridgeReason::allCases() {
  static const std::array<PartialMediaBridgeReason, 6> cases{
      incompleteDownloadExtension, sparsePreallocatedFile, activelyGrowingFile,
      nonNativeLocalContainer,     nonNativeRemoteStream,  avPlayerFailureFallback,
  };
  return cases;
}

// The match is exact and case-sensitive; an unknown or empty text gives nullopt.
std::optional<PartialMediaBridgeReason> PartialMediaBridgeReason::fromRawValue(std::string_view rawValue) {
  for (PartialMediaBridgeReason reason : allCases()) {
    if (reason.rawValue() == rawValue) return reason;
  }
  return std::nullopt;
}

std::string_view PartialMediaBridgeReason::rawValue() const { return kCases[value_].rawValue; }

std::string PartialMediaBridgeReason::localizedLabel(std::optional<tarn::TarnLanguage> language) const {
  return tarn::tarnText(kCases[value_].english, kCases[value_].turkish, std::nullopt, language);
}

bool PartialMediaBridgeReason::isPartialOrTorrentSource() const {
  return value_ == incompleteDownloadExtension || value_ == sparsePreallocatedFile || value_ == activelyGrowingFile;
}

nlohmann::json PartialMediaBridgeReason::toJson() const { return std::string(rawValue()); }

PartialMediaBridgeReason PartialMediaBridgeReason::fromJson(const nlohmann::json& value, const std::string& path) {
  const std::string where = path.empty() ? "value" : path;
  // Checked before get_ref, which would otherwise throw the JSON library's own type error instead
  // of JsonDecodingError. With an empty path the message starts with "value: ".
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a bridge reason string");
  if (auto reason = fromRawValue(value.get_ref<const std::string&>())) return *reason;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a bridge reason");
}

}  // namespace strevio

// Equal reasons share one raw value and therefore one hash, as unordered containers require.
std::size_t std::hash<strevio::PartialMediaBridgeReason>::operator()(
    const strevio::PartialMediaBridgeReason& reason) const noexcept {
  return std::hash<std::string_view>{}(reason.rawValue());
}
