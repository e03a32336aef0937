#pragma once
// What the feedback sheet's state reaches the outside through. Each port left empty takes the system's
// own when it is used: zenity's panel, the local file system, the general pasteboard, the clock, the
// shared HTTP transport and the desktop's browser.
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Net/HttpTransport.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "TarnKit/Design/TarnFeedbackFilePicker.h"
#include "TarnKit/Design/TarnFeedbackFileReader.h"

namespace tarn {

struct TarnFeedbackSheetPorts {
  std::shared_ptr<TarnFeedbackFilePicker> filePicker;
  std::shared_ptr<TarnFeedbackFileReader> fileReader;
  std::shared_ptr<platform::Pasteboard> pasteboard;
  // Whole seconds since 1970, for the names of pasted screenshots.
  std::function<int64_t()> unixSeconds;
  std::shared_ptr<platform::HttpTransport> session;
  TarnFeedbackService::Opener opener;
};

}  // namespace tarn
