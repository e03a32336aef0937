#pragma once

namespace platform::shell {

// What an event reports. Mouse events of the left and right buttons, pointer moves, keys.
enum class EventType {
  leftMouseDown,
  leftMouseUp,
  leftMouseDragged,
  rightMouseDown,
  rightMouseUp,
  rightMouseDragged,
  mouseMoved,
  keyDown,
  keyUp,
};

// Whether the type is one of the mouse types (buttons, drags and moves).
constexpr bool isMouseEventType(EventType type) { return type != EventType::keyDown && type != EventType::keyUp; }

}  // namespace platform::shell
