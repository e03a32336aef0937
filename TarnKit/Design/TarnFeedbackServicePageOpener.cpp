/*
 * Forwards a request for the feedback page to the feedback service, along with the browser
 * callback given at construction.
 */
#include "TarnKit/Design/TarnFeedbackServicePageOpener.h"

namespace tarn {

// The static local is built on the first call, once even when threads race; later calls share it.
std::shared_ptr<TarnFeedbackPageOpening> TarnFeedbackServicePageOpener::shared() {
  static const std::shared_ptr<TarnFeedbackPageOpening> opener = std::make_shared<TarnFeedbackServicePageOpener>();
  return opener;
}

void TarnFeedbackServicePageOpener::openFeedbackPage(std::string_view appName, const TarnAppVersion& version,
                                                     TarnFeedbackKind kind, TarnLanguage language,
                                                     const std::optional<std::string>& baseURL) {
  TarnFeedbackService::openInBrowser(appName, version, kind, language, baseURL, browser_);
}

}  // namespace tarn
