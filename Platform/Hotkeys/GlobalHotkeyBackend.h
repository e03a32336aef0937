#pragma once
// System-wide keyboard shortcuts as the desktop offers them: register a key (a virtual key code and
// modifier flags numbered as the classic Mac keyboard numbers them) tagged with a signature and an
// id, and receive presses through handlers installed for the application. Handlers run on the main
// queue, newest first, until one reports the press handled; a press none handles passes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct HotkeyIdentifier {
  uint32_t signature = 0;
  uint32_t id = 0;
  friend bool operator==(const HotkeyIdentifier&, const HotkeyIdentifier&) = default;
};

class GlobalHotkeyBackend {
 public:
  // Modifier flags.
  static constexpr uint32_t commandKey = 256;
  static constexpr uint32_t shiftKey = 512;
  static constexpr uint32_t optionKey = 2048;
  static constexpr uint32_t controlKey = 4096;

  using Registration = uint64_t;
  using HandlerToken = uint64_t;
  // Returns true when the press was handled.
  using Handler = std::function<bool(HotkeyIdentifier)>;

  virtual ~GlobalHotkeyBackend() = default;

  // nullopt when the desktop refuses the key (taken, unknown, or no desktop at all).
  virtual std::optional<Registration> registerHotkey(uint32_t keyCode, uint32_t modifiers,
                                                     HotkeyIdentifier identifier) = 0;
  virtual void unregisterHotkey(Registration registration) = 0;
  virtual HandlerToken installHandler(Handler handler) = 0;
  // After this returns the handler is never called again.
  virtual void removeHandler(HandlerToken token) = 0;

  // X11 when a display can be opened, else a backend that refuses every key.
  static std::shared_ptr<GlobalHotkeyBackend> system();
};

}  // namespace platform
