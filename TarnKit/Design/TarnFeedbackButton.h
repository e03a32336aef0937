#pragma once
// The small control that opens the maker's feedback page for an application in the browser: a compact icon chip
// (a tap or the accessibility action; never focused by the keyboard, held at its ideal size) or a labelled pill in
// the glass button style. Every activation opens the page once with the button's fields unchanged; nothing is
// remembered or reported.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/View.h"
#include "TarnKit/Cloud/TarnFeedbackKind.h"
#include "TarnKit/Design/TarnFeedbackButtonStyle.h"
#include "TarnKit/Design/TarnFeedbackPageOpening.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

class TarnFeedbackButton {
 public:
  static constexpr const char* symbolName = "bubble.left.and.exclamationmark.bubble.right";

  // `opener` receives the activations; by default the feedback service opens the page.
  TarnFeedbackButton(std::string appName, TarnAppVersion version, TarnFeedbackKind kind, TarnLanguage language,
                     TarnFeedbackButtonStyle style, std::optional<std::string> baseURL,
                     std::shared_ptr<TarnFeedbackPageOpening> opener = {});

  const std::string& appName() const { return appName_; }
  const TarnAppVersion& version() const { return version_; }
  TarnFeedbackKind kind() const { return kind_; }
  TarnLanguage language() const { return language_; }
  TarnFeedbackButtonStyle style() const { return style_; }
  const std::optional<std::string>& baseURL() const { return baseURL_; }

  std::string title() const;
  std::string helpText() const;
  void openPage() const;

  platform::ui::View body() const;

 private:
  platform::ui::View compactChip() const;
  platform::ui::View labeledPill() const;
  std::function<void()> activation() const;

  std::string appName_;
  TarnAppVersion version_;
  TarnFeedbackKind kind_;
  TarnLanguage language_;
  TarnFeedbackButtonStyle style_;
  std::optional<std::string> baseURL_;
  std::shared_ptr<TarnFeedbackPageOpening> opener_;
};

}  // namespace tarn
