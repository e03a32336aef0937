/*
 * Writes and reads plain text on a pasteboard, either the one given or the general one, looked up
 * at each call. Without a pasteboard, copying returns false and reading returns nothing.
 */
#include "TarnKit/UI/TarnPasteboardClipboard.h"

namespace tarn {

TarnPasteboardClipboard::TarnPasteboardClipboard(std::shared_ptr<platform::Pasteboard> pasteboard)
    : pasteboard_(std::move(pasteboard)) {}

std::shared_ptr<TarnPasteboardClipboard> TarnPasteboardClipboard::shared() {
  static const auto clipboard = std::make_shared<TarnPasteboardClipboard>();
  return clipboard;
}

std::shared_ptr<platform::Pasteboard> TarnPasteboardClipboard::pasteboard() const {
  // A null pointer passed to the constructor also selects the general pasteboard.
  return pasteboard_ ? pasteboard_ : platform::Pasteboard::general();
}

bool TarnPasteboardClipboard::copyText(const std::string& text) {
  // A copy replaces what was there, as on every desktop clipboard.
  const auto board = pasteboard();
  return board && board->setString(text);
}

std::optional<std::string> TarnPasteboardClipboard::text() const {
  const auto board = pasteboard();
  if (!board) return std::nullopt;
  return board->data(plainTextType);
}

}  // namespace tarn
