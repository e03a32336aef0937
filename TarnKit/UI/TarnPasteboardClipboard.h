#pragma once
// The clipboard on the platform's general pasteboard (or a given one): a copy replaces what the pasteboard
// held, and copyText says when the pasteboard could not take it.
#include <memory>

#include "Platform/Pasteboard/Pasteboard.h"
#include "TarnKit/UI/TarnClipboard.h"

namespace tarn {

class TarnPasteboardClipboard final : public TarnClipboard {
 public:
  // Uses platform::Pasteboard::general() at each call.
  TarnPasteboardClipboard() = default;
  // Uses this pasteboard.
  explicit TarnPasteboardClipboard(std::shared_ptr<platform::Pasteboard> pasteboard);
  static std::shared_ptr<TarnPasteboardClipboard> shared();

  bool copyText(const std::string& text) override;
  std::optional<std::string> text() const override;

 private:
  std::shared_ptr<platform::Pasteboard> pasteboard() const;

  std::shared_ptr<platform::Pasteboard> pasteboard_;
};

}  // namespace tarn
