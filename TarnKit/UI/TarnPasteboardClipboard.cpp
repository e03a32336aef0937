#include "TarnKit/UI/TarnPasteboardClipboard.h"

#include "Platform/Pasteboard/InMemoryPasteboard.h"

namespace tarn {

TarnPasteboardClipboard::TarnPasteboardClipboard(std::shared_ptr<platform::Pasteboard> pasteboard)
    : pasteboard_(std::move(pasteboard)) {}

std::shared_ptr<TarnPasteboardClipboard> TarnPasteboardClipboard::shared() {
  static const auto clipboard = std::make_shared<TarnPasteboardClipboard>();
  return clipboard;
}

std::shared_ptr<platform::Pasteboard> TarnPasteboardClipboard::pasteboard() const {
  return pasteboard_ ? pasteboard_ : platform::Pasteboard::general();
}

bool TarnPasteboardClipboard::copyText(const std::string& text) {
  auto writable = std::dynamic_pointer_cast<platform::InMemoryPasteboard>(pasteboard());
  if (!writable) return false;
  // A copy replaces what was there, as on every desktop clipboard.
  writable->clearContents();
  writable->setData(plainTextType, text);
  return true;
}

std::optional<std::string> TarnPasteboardClipboard::text() const {
  const auto board = pasteboard();
  if (!board) return std::nullopt;
  return board->data(plainTextType);
}

}  // namespace tarn
