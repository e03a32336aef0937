#pragma once
#include <memory>

#include "TarnKit/Design/TarnAtmosphericBackdropNSView.h"
#include "TarnKit/Design/TarnFeedbackPageOpening.h"

namespace platform {
class Bundle;
class Pasteboard;
}  // namespace platform

namespace tarn {

// Where the panel reads release notes, copies to and opens the feedback page; the defaults are the main
// bundle, the general pasteboard and the feedback service.
struct TarnVersionAndLogsServices {
  const platform::Bundle* bundle = nullptr;
  std::shared_ptr<platform::Pasteboard> pasteboard;
  std::shared_ptr<TarnFeedbackPageOpening> feedbackOpener;
  // Hands the backdrop its system states (the ground background of the sheet form).
  TarnAtmosphericBackdropNSView::Providers backdropProviders;
};
}  // namespace tarn
