/*
 * Keeps the two loop points and the on/off flag consistent while they are set one by one: A comes
 * first, since B is refused without it, and completing a valid pair switches the loop on.
 */
#include "StrevioCore/Engine/ABLoopController.h"

#include <cmath>

namespace strevio {
namespace {

// Strict, so a B exactly minimumSpanSeconds after A does not count.
bool spans(double a, double b) { return a + ABLoopController::minimumSpanSeconds < b; }

}  // namespace

ABLoopController::ABLoopController(ABLoopRange range) : range_(range) {}

bool ABLoopController::isValid() const { return range_.startSeconds && range_.endSeconds && spans(*pointA(), *pointB()); }

bool ABLoopController::isActive() const { return range_.isActive && isValid(); }

void ABLoopController::setPointA(double seconds) {
  if (!std::isfinite(seconds)) return;
  range_.startSeconds = seconds < 0 ? 0.0 : seconds;
  // A kept B also switches on a loop that was toggled off. Moving A to 40 with B at 30 drops B,
  // which must then be set again.
  if (range_.endSeconds && spans(*range_.startSeconds, *range_.endSeconds)) {
    range_.isActive = true;
    return;
  }
  range_.endSeconds.reset();
  range_.isActive = false;
}

bool ABLoopController::setPointB(double seconds) {
  if (!std::isfinite(seconds) || !range_.startSeconds || !spans(*range_.startSeconds, seconds)) return false;
  range_.endSeconds = seconds;
  range_.isActive = true;
  return true;
}

bool ABLoopController::toggleActive() {
  if (!isValid()) {
    range_.isActive = false;
    return false;
  }
  range_.isActive = !range_.isActive;
  return range_.isActive;
}

void ABLoopController::setActive(bool active) {
  range_.isActive = active && range_.startSeconds && range_.endSeconds && spans(*pointA(), *pointB());
}

void ABLoopController::reset() {
  range_.startSeconds.reset();
  range_.endSeconds.reset();
  range_.isActive = false;
}

std::optional<double> ABLoopController::wrapTarget(double time) const {
  // isValid() is tested before endSeconds is read, as B may be unset. Any time past B wraps too,
  // not just the moment of reaching it.
  if (!range_.isActive || !isValid() || !std::isfinite(time) || time < *range_.endSeconds) return std::nullopt;
  return range_.startSeconds;
}

bool ABLoopController::contains(double time) const {
  return isValid() && *range_.startSeconds <= time && time <= *range_.endSeconds;
}

}  // namespace strevio
