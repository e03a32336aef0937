#pragma once
// What the credits views reach outside themselves: the wallet store's port, the browser and the clipboard.
// Shared with every block a view embeds; the views keep them alive while their tasks run.
#include <memory>

#include "TarnKit/UI/TarnClipboard.h"
#include "TarnKit/UI/TarnCreditsAccountPort.h"
#include "TarnKit/UI/TarnURLOpener.h"

namespace tarn {

struct TarnCreditsViewServices {
  std::shared_ptr<TarnCreditsAccountPort> store;
  std::shared_ptr<TarnURLOpener> urlOpener;
  std::shared_ptr<TarnClipboard> clipboard;
};

}  // namespace tarn
