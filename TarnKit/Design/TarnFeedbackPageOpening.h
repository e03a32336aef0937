#pragma once
// Where the feedback button sends an activation: opening the maker's feedback page for an application. The
// real one goes through the feedback service; tests record the calls.
#include <optional>
#include <string>
#include <string_view>

#include "TarnKit/Cloud/TarnFeedbackKind.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

class TarnFeedbackPageOpening {
 public:
  virtual ~TarnFeedbackPageOpening() = default;
  virtual void openFeedbackPage(std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind,
                                TarnLanguage language, const std::optional<std::string>& baseURL) = 0;
};

}  // namespace tarn
