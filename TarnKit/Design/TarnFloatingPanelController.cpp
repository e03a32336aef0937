/*
 * Creates one panel lazily and reuses it, while each show gives it freshly built content, a size
 * and a position before bringing it to the front. Escape, hide() and loss of key status all end in
 * orderOutAndNotify(), so the owner hears of a dismissal the same way whatever caused it.
 */
#include "TarnKit/Design/TarnFloatingPanelController.h"

#include <algorithm>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/UI/PangoTextMeasurer.h"

namespace tarn {

using platform::Point;
using platform::Rect;
using namespace platform::shell;

TarnFloatingPanelController::TarnFloatingPanelController(platform::Size size, bool dismissOnResignKey,
                                                         std::function<void()> onDismiss)
    : size_(size),
      dismissOnResignKey_(dismissOnResignKey),
      onDismiss_(std::move(onDismiss)),
      self_(std::make_shared<TarnFloatingPanelController*>(this)) {}

// The panel holds this controller as its delegate, so the link is cut before the members, the
// panel among them, are destroyed.
TarnFloatingPanelController::~TarnFloatingPanelController() {
  if (panel_) panel_->setDelegate(nullptr);
}

bool TarnFloatingPanelController::isVisible() const { return panel_ && panel_->isVisible(); }

TarnFloatingNSPanel& TarnFloatingPanelController::ensurePanel() {
  if (panel_) return *panel_;
  auto panel = std::make_unique<TarnFloatingNSPanel>(Rect{Point{0, 0}, size_},
                                                     WindowStyle::nonactivatingPanel | WindowStyle::fullSizeContentView,
                                                     WindowBacking::buffered, false);
  panel->setFloatingPanel(true);
  panel->setLevel(WindowLevels::floating);
  panel->setCollectionBehavior(WindowCollection::canJoinAllSpaces | WindowCollection::transient |
                               WindowCollection::fullScreenAuxiliary);
  // The clear colour and the non-opaque flag work together: what lies behind shows through
  // wherever the content draws nothing.
  panel->setBackgroundColor(platform::GraphicsColor::rgb(0, 0, 0, 0));
  panel->setOpaque(false);
  panel->setHasShadow(true);
  panel->setMovableByWindowBackground(true);
  panel->setHidesOnDeactivate(false);
  panel->setDelegate(this);
  // The callback holds a weak pointer to the controller's self_ box instead of `this`; once the
  // controller is gone the lock fails and Escape does nothing.
  std::weak_ptr<TarnFloatingPanelController*> weak = self_;
  panel->onEscapePressed = [weak] {
    if (const auto self = weak.lock()) (*self)->orderOutAndNotify();
  };
  panel_ = std::move(panel);
  return *panel_;
}

// The panel goes out first, so isVisible() is already false when `onDismiss` runs and
// windowDidResignKey() can tell that this dismissal is under way.
void TarnFloatingPanelController::orderOutAndNotify() {
  if (panel_) panel_->orderOut(std::any(this));
  if (onDismiss_) onDismiss_();
}

void TarnFloatingPanelController::show(bool centeredOnActiveScreen, std::optional<Rect> anchorFrame,
                                       const ContentBuilder& content) {
  TarnFloatingNSPanel& panel = ensurePanel();
  if (!textMeasurer) textMeasurer = std::make_shared<platform::ui::PangoTextMeasurer>();
  panel.setContentView(std::make_unique<HostingView>(content ? content() : platform::ui::View(), textMeasurer));
  panel.setContentSize(size_);

  // An anchor wins over centring. With neither, the panel stays where it last was.
  if (anchorFrame) {
    panel.setFrameOrigin(anchorFrame->origin);
  } else if (centeredOnActiveScreen && screenProvider) {
    const std::vector<Screen> screens = screenProvider->screens();
    const Point pointer = pointerLocationProvider ? pointerLocationProvider() : Point{};
    std::optional<Screen> chosen;
    for (const Screen& screen : screens)
      if (isPointerInRect(pointer, screen.frame)) {
        chosen = screen;
        break;
      }
    // When the pointer is on no listed screen, the main screen is tried, then the first in the
    // list.
    if (!chosen) chosen = screenProvider->mainScreen();
    if (!chosen && !screens.empty()) chosen = screens.front();
    if (chosen) {
      const Rect& v = chosen->visibleFrame;
      // With a visible frame from 0 to 1000 and a panel 400 high, y is 500 - 200 + 40 = 340. In a
      // frame only 400 high, a panel of 480 would get 0, so the lower bound lifts it to 24.
      panel.setFrameOrigin({v.midX() - size_.width / 2, std::max(v.midY() - size_.height / 2 + 40, v.minY() + 24)});
    }
  }

  panel.makeKeyAndOrderFront();
  if (Application* app = Application::shared()) app->activate(true);
}

void TarnFloatingPanelController::toggle(bool centeredOnActiveScreen, std::optional<Rect> anchorFrame,
                                         const ContentBuilder& content) {
  if (panel_ && panel_->isVisible()) {
    hide();
    return;
  }
  show(centeredOnActiveScreen, anchorFrame, content);
}

void TarnFloatingPanelController::hide() { orderOutAndNotify(); }

void TarnFloatingPanelController::windowDidResignKey(Window&) {
  if (!dismissOnResignKey_) return;
  // Ordering the panel out resigns its key status too; that dismissal is already being told.
  if (panel_ && !panel_->isVisible()) return;
  orderOutAndNotify();
}

}  // namespace tarn
