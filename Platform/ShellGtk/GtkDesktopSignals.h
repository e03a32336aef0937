#pragma once
// What the desktop shows of the application, as the views that pause when nobody sees them ask for it: whether
// the application is hidden, and whether a shell window (named by its window number) is on screen, miniaturised
// or covered. The answers come from the shell model, which the window host keeps in step with the desktop; the
// host tells this object after every change, and it tells its observers, who look again at the windows they
// care about.
#include "Platform/UI/ApplicationHiddenProvider.h"
#include "Platform/UI/ObserverList.h"
#include "Platform/UI/WindowMiniaturizedProvider.h"
#include "Platform/UI/WindowOcclusionProvider.h"

namespace platform::shell {
class Window;
}

namespace platform::shell::gtk {

class GtkDesktopSignals final : public ui::ApplicationHiddenProvider,
                                public ui::WindowOcclusionProvider,
                                public ui::WindowMiniaturizedProvider {
 public:
  bool isHidden() const override;
  // A window the application does not have (any more) counts as not visible.
  bool isVisible(ui::WindowId window) const override;
  bool isOcclusionVisible(ui::WindowId window) const override;
  bool isMiniaturized(ui::WindowId window) const override;
  ui::ObserverToken addObserver(std::function<void()> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ui::ObserverToken token) override { observers_.remove(token); }
  std::size_t observerCount() const { return observers_.size(); }

  // The host's notice of a change of the application or of any window.
  void changed() const { observers_.notify(); }

  // The shared application's window with that number, none when there is none.
  static Window* window(ui::WindowId window);

 private:
  ui::ObserverList<> observers_;
};

}  // namespace platform::shell::gtk
