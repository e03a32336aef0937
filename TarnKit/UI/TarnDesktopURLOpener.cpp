/*
 * Passes an address that isOpenable accepts to a launcher, by default the desktop's browser
 * opener, and returns the launcher's answer.
 */
#include "TarnKit/UI/TarnDesktopURLOpener.h"

#include "TarnKit/Cloud/TarnBrowserOpener.h"

namespace tarn {

TarnDesktopURLOpener::TarnDesktopURLOpener() : launcher_(&TarnBrowserOpener::openWithDesktop) {}

TarnDesktopURLOpener::TarnDesktopURLOpener(Launcher launcher) : launcher_(std::move(launcher)) {}

std::shared_ptr<TarnDesktopURLOpener> TarnDesktopURLOpener::shared() {
  static const auto opener = std::make_shared<TarnDesktopURLOpener>();
  return opener;
}

bool TarnDesktopURLOpener::open(const platform::Url& url) {
  // Calling an empty std::function would throw, so a missing launcher returns false here.
  if (!isOpenable(url) || !launcher_) return false;
  return launcher_(url.absoluteString());
}

}  // namespace tarn
