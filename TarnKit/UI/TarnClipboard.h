#pragma once
// Copying a text from a view (the device sign-in code). The platform's general pasteboard stands
// behind TarnPasteboardClipboard; tests use TarnRecordingClipboard.
#include <optional>
#include <string>

namespace tarn {

class TarnClipboard {
 public:
  // The type under which plain text is kept on the pasteboard.
  static constexpr const char* plainTextType = "public.utf8-plain-text";

  virtual ~TarnClipboard() = default;

  // Replaces the clipboard's text; true when it was stored.
  virtual bool copyText(const std::string& text) = 0;
  // The text on the clipboard, nothing when it holds none.
  virtual std::optional<std::string> text() const = 0;
};

}  // namespace tarn
