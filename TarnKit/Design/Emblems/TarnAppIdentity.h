#pragma once
// The 101 applications of the suite, in their fixed order: the ordinal (0 to 100) selects an
// application's emblem artwork, productivity 0 to 37, media 38 to 59, system and network 60 to 100.
// The raw id is the case word itself ("norvik"); an identity hashes like its raw id and is coded in
// JSON as that one string. `resolve` turns any name an application may go by (bundle identifier,
// display name, process name, a few older names) into an identity.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Design/Emblems/TarnAppInformation.h"

namespace tarn {

class TarnAppIdentity {
 public:
  enum Case : uint8_t {
    ambrel, brannic, corvane, dalmir, elquist, fendrel, galvid, halvent,
    isembar, jorvane, kelvish, lumbrec, marvick, nestrel, quendal, rivolet,
    sandrik, tolvern, umbrast, varnel, wendrim, yarvik, zelmond, arventa,
    bristane, calvrin, dorvell, esquel, fennick, garrant, helvint, irvalde,
    jastrel, kormath, lindquel, morvast, nerrick, pallard, quillam, rendrik,
    sovrel, tamblin, ulvard, strevio, vessmar, wimbrel, yolvane, zandric,
    alcrinth, bramwick, cressil, dulrimo, eskerin, falvric, gorvane, hemvick,
    ilbrand, jenvick, kilvane, lorvish, mendrel, norvik, pardane, quarnel,
    rusmere, selvick, trevane, wyvel, upvarn, valdren, westrin, yelbrin,
    zorrick, amblest, belquin, carvoss, delphane, elvrand, fyrell, gilvane,
    harbrel, irwend, jovrel, kalvern, lestrom, mordane, nimbrel, pelwick,
    quinvale, raddick, sarvel, tindrel, ulmark, verrin, wexmoor, yarvoss,
    zimbrel, arlinde, brevane, corlick, dravish,
  };
  static constexpr std::size_t count = 101;

  constexpr TarnAppIdentity(Case value) : value_(value) {}  // NOLINT: a case converts to its identity

  constexpr Case value() const { return value_; }
  constexpr int ordinal() const { return static_cast<int>(value_); }
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }

  // Exact, case-sensitive match against the raw ids; aliases and other spellings give none.
  static std::optional<TarnAppIdentity> fromRawValue(std::string_view rawValue);
  static std::optional<TarnAppIdentity> fromOrdinal(int ordinal);
  static const std::array<TarnAppIdentity, count>& allCases();

  // The last non-empty piece between dots, lower-cased, with only letters, marks and digits kept,
  // then the alias words, then the raw ids. Never throws.
  static std::optional<TarnAppIdentity> resolve(std::string_view name);

  // The running application: its bundle identifier, display name, name, then process name, the
  // first that resolves. Asked anew on every call.
  static std::optional<TarnAppIdentity> current(
      const std::function<TarnAppInformation()>& information = TarnAppInformation::running);

  // The agent browser's second name.
  static const TarnAppIdentity brisquel;

  // A JSON string holding a raw id; anything else throws platform::JsonDecodingError.
  static TarnAppIdentity fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;

  friend constexpr bool operator==(TarnAppIdentity, TarnAppIdentity) = default;

 private:
  Case value_;
};

inline constexpr TarnAppIdentity TarnAppIdentity::brisquel{TarnAppIdentity::wyvel};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAppIdentity> {
  std::size_t operator()(tarn::TarnAppIdentity identity) const noexcept {
    return std::hash<std::string_view>{}(identity.rawValue());
  }
};
