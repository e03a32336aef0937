/*
 * Maps the outcome kinds of a growth check to their names and back. Parsing compares against
 * rawValue() for the kinds in allCases(), so the two cannot drift apart in spelling.
 */
#include "StrevioCore/Models/PartialGrowthRefreshOutcome.h"

namespace strevio {

// A new kind must be added here as well as to the switch, or its name will not parse.
const std::array<PartialGrowthRefreshOutcome::Kind, 5>& PartialGrowthRefreshOutcome::Kind::allCases() {
  static const std::array<Kind, 5> cases{extended, unchanged, completedRename, unavailable, failed};
  return cases;
}

std::optional<PartialGrowthRefreshOutcome::Kind> PartialGrowthRefreshOutcome::Kind::fromRawValue(
    std::string_view rawValue) {
  for (Kind kind : allCases()) {
    if (kind.rawValue() == rawValue) return kind;
  }
  return std::nullopt;
}

std::string_view PartialGrowthRefreshOutcome::Kind::rawValue() const {
  switch (value_) {
    case extended:
      return "extended";
    case unchanged:
      return "unchanged";
    case completedRename:
      return "completedRename";
    case unavailable:
      return "unavailable";
    case failed:
      return "failed";
  }
  return "unchanged";
}

}  // namespace strevio
