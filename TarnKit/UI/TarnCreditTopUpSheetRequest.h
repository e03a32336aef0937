#pragma once
// What a credits view hands the App Store top-up sheet when the store asks for it, and the factory that
// makes the sheet: called once each time the sheet opens, it returns the sheet's body builder, which keeps
// the sheet's state for as long as it stays open.
#include <functional>
#include <memory>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnCreditsAccountPort.h"

namespace tarn {

struct TarnCreditTopUpSheetRequest {
  std::shared_ptr<TarnCreditsAccountPort> creditsStore;
  platform::GraphicsColor accentColor;
  TarnLanguage language = TarnLanguage::en;
  // Lowers the store's flag; the sheet calls it when it closes itself.
  std::function<void()> onClose;

  using Factory = std::function<std::function<platform::ui::View()>(const TarnCreditTopUpSheetRequest&)>;
};

}  // namespace tarn
