#pragma once
// Opens the feedback page in the desktop's browser through TarnFeedbackService::openInBrowser, which forms the
// address and stays silent when it cannot.
#include <memory>

#include "TarnKit/Cloud/TarnFeedbackService.h"

#include "TarnKit/Design/TarnFeedbackPageOpening.h"

namespace tarn {

class TarnFeedbackServicePageOpener final : public TarnFeedbackPageOpening {
 public:
  // The desktop's browser.
  static std::shared_ptr<TarnFeedbackPageOpening> shared();

  // `browser` receives the page's address (none: the desktop's browser).
  explicit TarnFeedbackServicePageOpener(TarnFeedbackService::Opener browser = {}) : browser_(std::move(browser)) {}

  void openFeedbackPage(std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind,
                        TarnLanguage language, const std::optional<std::string>& baseURL) override;

 private:
  TarnFeedbackService::Opener browser_;
};

}  // namespace tarn
