#pragma once
// The feedback sheet's "Choose Image…" on the desktop's own file chooser, so nothing beyond GTK is needed.
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/Design/TarnFeedbackFilePicker.h"

namespace showcase {

class GtkFeedbackFilePicker final : public tarn::TarnFeedbackFilePicker {
 public:
  bool isAvailable() const override;
  // Several pictures at once, of the kinds the sheet reads.
  std::optional<std::vector<std::string>> chooseImages() override;
};

}  // namespace showcase
