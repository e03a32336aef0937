/*
 * Maps between the suite's identities, their raw ids and the looser names a process may carry. The
 * enum value doubles as the index into the id table, which serves both directions of the raw id
 * lookup. A loose name is reduced to a bare word, tried against the aliases and then handed to the
 * exact lookup; current feeds the process's names through that same path. JSON takes the exact
 * lookup directly, so aliases are not accepted there.
 */
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"

#include <unicode/uchar.h>

#include <string>
#include <utility>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

// Must keep the order of the Case enumerators, because rawValue indexes it by ordinal. A word too
// few would still compile and leave an empty last entry, which an empty name would then match.
constexpr std::array<std::string_view, TarnAppIdentity::count> kRawIds = {
    "ambrel", "brannic", "corvane", "dalmir", "elquist", "fendrel", "galvid",
    "halvent", "isembar", "jorvane", "kelvish", "lumbrec", "marvick", "nestrel",
    "quendal", "rivolet", "sandrik", "tolvern", "umbrast", "varnel", "wendrim",
    "yarvik", "zelmond", "arventa", "bristane", "calvrin", "dorvell", "esquel",
    "fennick", "garrant", "helvint", "irvalde", "jastrel", "kormath", "lindquel",
    "morvast", "nerrick", "pallard", "quillam", "rendrik", "sovrel", "tamblin",
    "ulvard", "strevio", "vessmar", "wimbrel", "yolvane", "zandric", "alcrinth",
    "bramwick", "cressil", "dulrimo", "eskerin", "falvric", "gorvane", "hemvick",
    "ilbrand", "jenvick", "kilvane", "lorvish", "mendrel", "norvik", "pardane",
    "quarnel", "rusmere", "selvick", "trevane", "wyvel", "upvarn", "valdren",
    "westrin", "yelbrin", "zorrick", "amblest", "belquin", "carvoss", "delphane",
    "elvrand", "fyrell", "gilvane", "harbrel", "irwend", "jovrel", "kalvern",
    "lestrom", "mordane", "nimbrel", "pelwick", "quinvale", "raddick", "sarvel",
    "tindrel", "ulmark", "verrin", "wexmoor", "yarvoss", "zimbrel", "arlinde",
    "brevane", "corlick", "dravish",
};

struct Alias {
  std::string_view word;
  TarnAppIdentity identity;
};

// Older and second names, compared in this order after normalisation.
constexpr Alias kAliases[] = {
    {"brisquel", TarnAppIdentity::wyvel},
    {"coltrave", TarnAppIdentity::corvane},
    {"colvrin", TarnAppIdentity::corvane},
    {"brenmar", TarnAppIdentity::brannic},
    {"jorlimb", TarnAppIdentity::jorvane},
};

// Letters, marks and numbers (general categories L*, M*, N*).
bool isAlphanumeric(char32_t c) {
  // The macro gives one bit for the character's general category, so a single AND tests all three
  // groups.
  int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The result is a view into name. "a.Norvik." gives "Norvik", since the empty piece after the last
// dot is passed over; a name of dots alone comes back whole.
std::string_view lastDotPiece(std::string_view name) {
  std::string_view kept;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t dot = name.find('.', start);
    std::size_t end = dot == std::string_view::npos ? name.size() : dot;
    if (end > start) kept = name.substr(start, end - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return kept.empty() ? name : kept;
}

}  // namespace

std::string_view TarnAppIdentity::rawValue() const { return kRawIds[ordinal()]; }

std::optional<TarnAppIdentity> TarnAppIdentity::fromRawValue(std::string_view rawValue) {
  for (std::size_t i = 0; i < kRawIds.size(); ++i) {
    if (kRawIds[i] == rawValue) return TarnAppIdentity(static_cast<Case>(i));
  }
  return std::nullopt;
}

std::optional<TarnAppIdentity> TarnAppIdentity::fromOrdinal(int ordinal) {
  // Checked before the cast, because Case is stored in eight bits: 256 would wrap to 0 and pass
  // for ambrel.
  if (ordinal < 0 || ordinal >= static_cast<int>(count)) return std::nullopt;
  return TarnAppIdentity(static_cast<Case>(ordinal));
}

const std::array<TarnAppIdentity, TarnAppIdentity::count>& TarnAppIdentity::allCases() {
  // TarnAppIdentity has no default constructor, so the array cannot be created first and filled
  // later; the index pack builds its elements in place, once, on the first call.
  static const std::array<TarnAppIdentity, count> cases = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<TarnAppIdentity, count>{TarnAppIdentity(static_cast<Case>(I))...};
  }(std::make_index_sequence<count>{});
  return cases;
}

std::optional<TarnAppIdentity> TarnAppIdentity::resolve(std::string_view name) {
  // The dot piece is taken first, as the filter below removes dots too. "x.Nor-Vik" becomes
  // "Nor-Vik", "nor-vik", then "norvik".
  std::string lowered = platform::UnicodeText::lowercased(lastDotPiece(name));
  std::u32string kept;
  for (char32_t c : platform::UnicodeText::codePoints(lowered)) {
    if (isAlphanumeric(c)) kept.push_back(c);
  }
  std::string word = platform::UnicodeText::fromCodePoints(kept);
  for (const Alias& alias : kAliases) {
    if (word == alias.word) return alias.identity;
  }
  return fromRawValue(word);
}

std::optional<TarnAppIdentity> TarnAppIdentity::current(const std::function<TarnAppInformation()>& information) {
  // Calling an empty std::function would throw, so it falls back to the running process.
  TarnAppInformation info = information ? information() : TarnAppInformation::running();
  for (const std::optional<std::string>* candidate :
       {&info.bundleIdentifier, &info.displayName, &info.name}) {
    if (!candidate->has_value()) continue;
    // A name that is present but resolves to nothing does not end the search; the next one is
    // tried.
    if (std::optional<TarnAppIdentity> found = resolve(**candidate)) return found;
  }
  return resolve(info.processName);
}

TarnAppIdentity TarnAppIdentity::fromJson(const nlohmann::json& value) {
  if (!value.is_string()) throw platform::JsonDecodingError("Application identity: expected a string.");
  const std::string& text = value.get_ref<const std::string&>();
  // "brisquel" is rejected here, although resolve maps it to wyvel.
  std::optional<TarnAppIdentity> identity = fromRawValue(text);
  if (!identity) throw platform::JsonDecodingError("Application identity: unknown raw value \"" + text + "\".");
  return *identity;
}

nlohmann::json TarnAppIdentity::toJson() const { return std::string(rawValue()); }

}  // namespace tarn
