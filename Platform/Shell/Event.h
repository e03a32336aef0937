#pragma once
// An input event as a window receives it: its type, where it happened in the window (y up), the modifiers held,
// when it happened, the window it belongs to, and, for mouse events, the event number, click count and
// pressure; key events carry the characters typed. Events are made by the factories, which refuse parameters
// that describe no real event instead of making one.
#include <optional>
#include <string>

#include "Platform/Foundation/Point.h"
#include "Platform/Shell/EventModifierFlags.h"
#include "Platform/Shell/EventType.h"

namespace platform::shell {

// Everything a mouse event is made from. The graphics context of the platform's factory is always absent in
// this model, so it has no field.
struct MouseEventParameters {
  EventType type = EventType::leftMouseDown;
  Point locationInWindow{};
  EventModifierFlags modifierFlags = EventModifier::none;
  double timestamp = 0;
  int windowNumber = 0;
  int eventNumber = 0;
  int clickCount = 1;
  float pressure = 1;
};

class Event {
 public:
  // A mouse event; none when the type is not a mouse type, the location or timestamp is not finite, the
  // click count is negative or the pressure lies outside 0...1.
  static std::optional<Event> mouseEvent(const MouseEventParameters& parameters);
  // A key event; none when the type is not a key type or the timestamp is not finite. The key names the
  // key as the view layer does ("escape", "return", "a").
  static std::optional<Event> keyEvent(EventType type, std::string key, EventModifierFlags modifierFlags,
                                       double timestamp, int windowNumber);

  EventType type() const { return type_; }
  Point locationInWindow() const { return location_; }
  EventModifierFlags modifierFlags() const { return modifierFlags_; }
  double timestamp() const { return timestamp_; }
  int windowNumber() const { return windowNumber_; }
  int eventNumber() const { return eventNumber_; }
  int clickCount() const { return clickCount_; }
  float pressure() const { return pressure_; }
  const std::string& key() const { return key_; }

 private:
  Event() = default;
  EventType type_ = EventType::leftMouseDown;
  Point location_;
  EventModifierFlags modifierFlags_ = EventModifier::none;
  double timestamp_ = 0;
  int windowNumber_ = 0;
  int eventNumber_ = 0;
  int clickCount_ = 0;
  float pressure_ = 0;
  std::string key_;
};

}  // namespace platform::shell
