#pragma once
// The result of one manual check of a growing source for new data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"

namespace strevio {

struct PartialGrowthRefreshOutcome {
  class Kind {
   public:
    // The raw values are the case names.
    enum Value : uint8_t {
      extended,         // a continuation pass extended the stream
      unchanged,        // no new usable data yet, or a pass is already reading it
      completedRename,  // the finished download's final file now backs the whole stream
      unavailable,      // no active partial session, it was cancelled, or the source is unreachable
      failed,           // the stream could not be extended
    };

    constexpr Kind(Value value) : value_(value) {}       // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)

    static const std::array<Kind, 5>& allCases();
    // Exact, case-sensitive match of a case name; nullopt otherwise.
    static std::optional<Kind> fromRawValue(std::string_view rawValue);
    std::string_view rawValue() const;

   private:
    Value value_;
  };

  Kind kind = Kind::unchanged;
  double addedDurationSeconds = 0;
  int64_t currentAllocatedBytes = 0;
  std::string headline;
  std::optional<std::string> detail;
  platform::Date checkedAt;

  friend bool operator==(const PartialGrowthRefreshOutcome&, const PartialGrowthRefreshOutcome&) = default;
};

}  // namespace strevio
