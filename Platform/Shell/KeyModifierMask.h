#pragma once
// The modifier keys of a key equivalent, as a set of flags: command, shift, option and control.
#include <cstdint>

namespace platform::shell {

enum class KeyModifierMask : uint8_t {
  none = 0,
  shift = 1 << 0,
  control = 1 << 1,
  option = 1 << 2,
  command = 1 << 3,
};

constexpr KeyModifierMask operator|(KeyModifierMask a, KeyModifierMask b) {
  return static_cast<KeyModifierMask>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr KeyModifierMask operator&(KeyModifierMask a, KeyModifierMask b) {
  return static_cast<KeyModifierMask>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr bool contains(KeyModifierMask mask, KeyModifierMask flags) { return (mask & flags) == flags; }

}  // namespace platform::shell
