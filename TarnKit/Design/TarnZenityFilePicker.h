#pragma once
// The open panel of a Linux desktop: zenity's file selection, found on PATH when asked for. Without
// zenity the picker is unavailable and every choice ends as cancelled.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Url/Url.h"
#include "TarnKit/Design/TarnFeedbackFilePicker.h"

namespace tarn {

class TarnZenityFilePicker final : public TarnFeedbackFilePicker {
 public:
  // Zenity on this process's PATH now.
  TarnZenityFilePicker();
  // A given program (tests); nothing means unavailable.
  explicit TarnZenityFilePicker(std::optional<platform::Url> executable) : executable_(std::move(executable)) {}

  bool isAvailable() const override { return executable_.has_value(); }
  std::optional<std::vector<std::string>> chooseImages() override;

  // The arguments zenity gets: several files, one per line on output, the picture types only.
  static std::vector<std::string> arguments();
  // The paths of zenity's answer: one per line, empty lines left out.
  static std::vector<std::string> parseAnswer(const std::string& output);

 private:
  std::optional<platform::Url> executable_;
};

}  // namespace tarn
