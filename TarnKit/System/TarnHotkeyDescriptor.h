#pragma once
// One stored keyboard shortcut: a virtual key code and modifier flags (command 256, shift 512,
// option 2048), as the classic Mac keyboard numbers them.
#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnHotkeyDescriptor {
  static constexpr uint32_t cmdShiftFlag = 768;
  static constexpr uint32_t cmdOptionFlag = 2304;

  uint32_t keyCode = 0;
  uint32_t carbonModifiers = 0;

  // {"carbonModifiers": ..., "keyCode": ...}
  nlohmann::json toJson() const;
  // Both keys required, each an unsigned 32-bit number; other keys ignored. Throws platform::JsonDecodingError.
  static TarnHotkeyDescriptor fromJson(const nlohmann::json& value);

  friend bool operator==(const TarnHotkeyDescriptor&, const TarnHotkeyDescriptor&) = default;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnHotkeyDescriptor> {
  std::size_t operator()(const tarn::TarnHotkeyDescriptor& descriptor) const noexcept;
};
