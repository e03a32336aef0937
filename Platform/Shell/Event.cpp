/*
 * Builds input events from raw parameters, with one factory for mouse types and one for key types,
 * and returns nullopt when a value is unusable.
 */
#include "Platform/Shell/Event.h"

#include <cmath>

namespace platform::shell {

std::optional<Event> Event::mouseEvent(const MouseEventParameters& p) {
  if (!isMouseEventType(p.type)) return std::nullopt;
  if (!std::isfinite(p.locationInWindow.x) || !std::isfinite(p.locationInWindow.y) || !std::isfinite(p.timestamp))
    return std::nullopt;
  // The pressure test is a negated range so that NaN, which fails both comparisons, is refused
  // too; a click count of 0 passes.
  if (p.clickCount < 0 || !(p.pressure >= 0 && p.pressure <= 1)) return std::nullopt;
  Event event;
  event.type_ = p.type;
  event.location_ = p.locationInWindow;
  event.modifierFlags_ = p.modifierFlags;
  event.timestamp_ = p.timestamp;
  event.windowNumber_ = p.windowNumber;
  event.eventNumber_ = p.eventNumber;
  event.clickCount_ = p.clickCount;
  event.pressure_ = p.pressure;
  return event;
}

std::optional<Event> Event::keyEvent(EventType type, std::string key, EventModifierFlags modifierFlags,
                                     double timestamp, int windowNumber) {
  if (isMouseEventType(type) || !std::isfinite(timestamp)) return std::nullopt;
  // Event number, click count and pressure keep their member defaults of 0.
  Event event;
  event.type_ = type;
  event.key_ = std::move(key);
  event.modifierFlags_ = modifierFlags;
  event.timestamp_ = timestamp;
  event.windowNumber_ = windowNumber;
  return event;
}

}  // namespace platform::shell
