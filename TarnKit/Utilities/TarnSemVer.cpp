/*
 * Parses, bumps, compares and codes three-part versions. Parsing and bumping each have a form that
 * returns an optional and one that turns an empty result into an error. The step check builds on
 * the bump: it computes the one allowed successor and compares, and works out a reason only when
 * that fails. Components from the public constructor are clamped to zero or more, while decoding
 * and bumping bypass the clamp.
 */
#include "TarnKit/Utilities/TarnSemVer.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Utilities/TarnSemVerError.h"

namespace tarn {
namespace {

constexpr int64_t largest = std::numeric_limits<int64_t>::max();

// True when b exceeds a by 2 or more, without leaving the 64-bit range (decoded versions may hold
// any components).
bool exceedsByTwoOrMore(int64_t a, int64_t b) { return b > a && b - 1 > a; }

}  // namespace

TarnSemVer::TarnSemVer(int64_t major, int64_t minor, int64_t patch)
    : major_(std::max<int64_t>(major, 0)), minor_(std::max<int64_t>(minor, 0)), patch_(std::max<int64_t>(patch, 0)) {}

std::optional<TarnSemVer> TarnSemVer::parsing(std::string_view text) {
  std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(text);
  if (!trimmed.empty() && (trimmed.front() == 'v' || trimmed.front() == 'V')) trimmed.erase(0, 1);

  std::vector<std::string_view> pieces;
  // The pieces are views into trimmed, which therefore must stay unchanged from here on.
  std::string_view rest = trimmed;
  while (true) {
    const std::size_t dot = rest.find('.');
    // At the last piece dot is npos, and substr then takes all that is left.
    pieces.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (pieces.size() != 3) return std::nullopt;

  int64_t values[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = platform::NumberText::parseInt64(pieces[i]);
    if (!value || *value < 0) return std::nullopt;
    values[i] = *value;
  }
  return TarnSemVer(values[0], values[1], values[2]);
}

TarnSemVer TarnSemVer::parse(std::string_view text) {
  if (auto version = parsing(text)) return *version;
  throw TarnSemVerError::invalidFormat(std::string(text));
}

std::string TarnSemVer::description() const { return fmt::format("{}.{}.{}", major_, minor_, patch_); }

std::optional<TarnSemVer> TarnSemVer::checkedBump(TarnVersionBumpKind kind) const {
  switch (kind) {
    case TarnVersionBumpKind::build:
      // A build step leaves the version as it is, so validateTransition accepts it only between
      // equal versions.
      return *this;
    case TarnVersionBumpKind::patch:
      // Tested before adding, because signed overflow is undefined.
      if (patch_ == largest) return std::nullopt;
      return TarnSemVer(Unclamped{}, major_, minor_, patch_ + 1);
    case TarnVersionBumpKind::minor:
      if (minor_ == largest) return std::nullopt;
      // Lower components restart at 0: a minor bump of 1.4.7 gives 1.5.0.
      return TarnSemVer(Unclamped{}, major_, minor_ + 1, 0);
    case TarnVersionBumpKind::major:
      if (major_ == largest) return std::nullopt;
      return TarnSemVer(Unclamped{}, major_ + 1, 0, 0);
  }
  return std::nullopt;
}

TarnSemVer TarnSemVer::bumped(TarnVersionBumpKind kind) const {
  if (auto next = checkedBump(kind)) return *next;
  throw TarnSemVerError::bumpOutOfRange(kind, description());
}

void TarnSemVer::validateTransition(const TarnSemVer& from, const TarnSemVer& to, TarnVersionBumpKind kind) {
  // Comes first, so a lower target is reported as a downgrade whatever the kind.
  if (to < from) throw TarnSemVerError::downgradeNotAllowed(from.description(), to.description());
  // A version that cannot be bumped has no next step, so no target matches it.
  if (const auto next = from.checkedBump(kind); next && to == *next) return;
  // Only the highest component that differs is judged. 1.2.3 to 1.4.0 is a multi-step jump; 1.2.3
  // to 2.5.0 is not, as major rises by one, and it ends as an unexpected kind.
  const bool multiStep =
      exceedsByTwoOrMore(from.major_, to.major_) ||
      (to.major_ == from.major_ && exceedsByTwoOrMore(from.minor_, to.minor_)) ||
      (to.major_ == from.major_ && to.minor_ == from.minor_ && exceedsByTwoOrMore(from.patch_, to.patch_));
  if (multiStep) throw TarnSemVerError::multiStepJumpBlocked(from.description(), to.description());
  throw TarnSemVerError::unexpectedBumpKind(kind, from.description(), to.description());
}

nlohmann::json TarnSemVer::toJson() const {
  return nlohmann::json{{"major", major_}, {"minor", minor_}, {"patch", patch_}};
}

TarnSemVer TarnSemVer::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  // Skips the clamp so that a decoded version keeps its numbers, even negative ones, and encodes
  // back to the same values.
  return TarnSemVer(Unclamped{}, reader.requiredInt("major"), reader.requiredInt("minor"), reader.requiredInt("patch"));
}

}  // namespace tarn

// Built from the same three components that equality compares, so equal versions hash alike; a new
// component has to be added here too.
std::size_t std::hash<tarn::TarnSemVer>::operator()(const tarn::TarnSemVer& version) const noexcept {
  std::size_t seed = 0;
  for (int64_t component : {version.major(), version.minor(), version.patch()}) {
    platform::hashCombine(seed, std::hash<int64_t>{}(component));
  }
  return seed;
}
