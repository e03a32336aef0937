#pragma once
// Asks the user for picture files to attach to a feedback report: the feedback sheet's open panel.
// Files can be chosen, folders cannot, several at once, of the PNG, JPEG, WebP and GIF types.
#include <optional>
#include <string>
#include <vector>

namespace tarn {

class TarnFeedbackFilePicker {
 public:
  virtual ~TarnFeedbackFilePicker() = default;

  // Whether a panel can be shown at all on this system.
  virtual bool isAvailable() const = 0;
  // Shows the panel modally. The chosen paths in the panel's order; nothing for any answer but OK
  // (cancelled, closed, or no panel available).
  virtual std::optional<std::vector<std::string>> chooseImages() = 0;
};

}  // namespace tarn
