/*
 * Keeps the modes' raw values, titles and symbols in one table indexed by the case's number, and
 * converts, steps and limits modes on top of it. Reading text back searches the same table, so
 * both directions agree.
 */
#include "TarnKit/Design/TarnExperienceMode.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

struct ModeRow {
  std::string_view raw;
  std::string_view en;
  std::string_view tr;
  std::string_view symbol;
};

// The rows must stand in the order of `Case`: accessors index with the value, and `fromRawValue`
// casts a row's index back to a case. A new case needs its row at the same position.
constexpr std::array<ModeRow, 3> kRows = {{
    {"easy", "Easy", "Kolay", "leaf.fill"},
    {"pro", "Pro", "Pro", "sparkles"},
    {"ultra", "Ultra", "Ultra", "flame.fill"},
}};

bool holds(const std::vector<TarnExperienceMode>& modes, TarnExperienceMode mode) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

}  // namespace

const std::array<TarnExperienceMode, 3>& TarnExperienceMode::allCases() {
  static const std::array<TarnExperienceMode, 3> cases = {easy, pro, ultra};
  return cases;
}

const std::vector<TarnExperienceMode>& TarnExperienceMode::twoTier() {
  static const std::vector<TarnExperienceMode> modes = {easy, pro};
  return modes;
}

const std::vector<TarnExperienceMode>& TarnExperienceMode::threeTier() {
  static const std::vector<TarnExperienceMode> modes = {easy, pro, ultra};
  return modes;
}

std::optional<TarnExperienceMode> TarnExperienceMode::fromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].raw == raw) return TarnExperienceMode(static_cast<Case>(i));
  return std::nullopt;
}

std::string_view TarnExperienceMode::rawValue() const { return kRows[value_].raw; }

std::optional<TarnExperienceMode> TarnExperienceMode::fromJson(const nlohmann::json& value) {
  // Checked first because `get_ref` throws on a value of another type.
  if (!value.is_string()) return std::nullopt;
  return fromRawValue(value.get_ref<const std::string&>());
}

nlohmann::json TarnExperienceMode::toJson() const { return std::string(rawValue()); }

std::string_view TarnExperienceMode::titleEN() const { return kRows[value_].en; }
std::string_view TarnExperienceMode::titleTR() const { return kRows[value_].tr; }
std::string_view TarnExperienceMode::symbolName() const { return kRows[value_].symbol; }

std::string TarnExperienceMode::title(TarnLanguage language) const { return tarnText(titleEN(), titleTR(), language); }

TarnExperienceMode TarnExperienceMode::next(const std::vector<TarnExperienceMode>& modes) const {
  const std::vector<TarnExperienceMode>& list = modes.empty() ? twoTier() : modes;
  const auto found = std::find(list.begin(), list.end(), *this);
  if (found == list.end()) return list.front();
  // `std::` is required, since the member `next` hides the library function. From ultra in easy,
  // pro, ultra the step wraps to easy. The search stops at the first match, so a list should not
  // repeat a mode: in easy, pro, easy, ultra, ultra is never reached from easy.
  const auto following = std::next(found);
  return following == list.end() ? list.front() : *following;
}

TarnExperienceMode TarnExperienceMode::clamped(const std::vector<TarnExperienceMode>& allowed) const {
  if (holds(allowed, *this)) return *this;
  // Ultra steps down to the nearest level instead of falling to the front: with easy, pro allowed
  // it gives pro, not easy. Pro has no such step, so with easy, ultra allowed it gives easy.
  if (value_ == ultra && holds(allowed, pro)) return pro;
  return allowed.empty() ? TarnExperienceMode(easy) : allowed.front();
}

}  // namespace tarn
