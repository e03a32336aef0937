#pragma once
// The A-B loop of the player: point A, point B more than minimumSpanSeconds after it, and whether playback
// jumps back to A on reaching B. Pure value logic; the caller seeks to what wrapTarget() returns.
#include <optional>

#include "StrevioCore/Models/ABLoopRange.h"

namespace strevio {

struct ABLoopController {
  static constexpr double minimumSpanSeconds = ABLoopRange::minimumSpanSeconds;

  // Holds the range as given, even an active range that is not valid (isActive() then reads false).
  explicit ABLoopController(ABLoopRange range = ABLoopRange(std::nullopt, std::nullopt, false));

  const ABLoopRange& range() const { return range_; }
  std::optional<double> pointA() const { return range_.startSeconds; }
  std::optional<double> pointB() const { return range_.endSeconds; }
  bool isValid() const;
  // The stored flag, and only while the range is valid.
  bool isActive() const;

  // A non-finite value is ignored; a negative one becomes 0. B is kept (and the loop activated) only while it
  // lies far enough after the new A.
  void setPointA(double seconds);
  // False, changing nothing, for a non-finite value, without A, or at most minimumSpanSeconds after A.
  bool setPointB(double seconds);
  // The new active flag; an invalid range is switched off.
  bool toggleActive();
  void setActive(bool active);
  void reset();

  // Point A when the loop is on and the time has reached point B.
  std::optional<double> wrapTarget(double time) const;
  // A <= time <= B on a valid range, whether the loop is on or not.
  bool contains(double time) const;

  friend bool operator==(const ABLoopController&, const ABLoopController&) = default;

 private:
  ABLoopRange range_;
};

}  // namespace strevio
