#pragma once
// A strict MAJOR.MINOR.PATCH version with ordering, bumping and the release-step rule: a new version
// must be exactly one step of the requested kind above the old one.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "TarnKit/Utilities/TarnVersionBumpKind.h"

namespace tarn {

class TarnSemVer {
 public:
  // Negative components become 0.
  TarnSemVer(int64_t major, int64_t minor, int64_t patch);

  // Accepts blanks around the text and one leading "v" or "V"; no pre-release or build suffixes.
  static std::optional<TarnSemVer> parsing(std::string_view text);
  // As parsing(), but throws TarnSemVerError::invalidFormat carrying the text unchanged.
  static TarnSemVer parse(std::string_view text);

  int64_t major() const { return major_; }
  int64_t minor() const { return minor_; }
  int64_t patch() const { return patch_; }

  // "1.2.3".
  std::string description() const;

  // The next version of that kind. Throws TarnSemVerError::bumpOutOfRange when a component would pass
  // the largest 64-bit integer.
  TarnSemVer bumped(TarnVersionBumpKind kind) const;

  // Throws the one TarnSemVerError that rejects the step: downgrade, multi-step jump or kind mismatch.
  static void validateTransition(const TarnSemVer& from, const TarnSemVer& to, TarnVersionBumpKind kind);

  friend bool operator==(const TarnSemVer&, const TarnSemVer&) = default;
  friend std::strong_ordering operator<=>(const TarnSemVer&, const TarnSemVer&) = default;

  // {"major": M, "minor": m, "patch": p}.
  nlohmann::json toJson() const;
  // Takes the three integers as they are; throws platform::JsonDecodingError when one is missing.
  static TarnSemVer fromJson(const nlohmann::json& value);

 private:
  struct Unclamped {};
  TarnSemVer(Unclamped, int64_t major, int64_t minor, int64_t patch) : major_(major), minor_(minor), patch_(patch) {}
  std::optional<TarnSemVer> checkedBump(TarnVersionBumpKind kind) const;

  int64_t major_;
  int64_t minor_;
  int64_t patch_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnSemVer> {
  std::size_t operator()(const tarn::TarnSemVer& version) const noexcept;
};
