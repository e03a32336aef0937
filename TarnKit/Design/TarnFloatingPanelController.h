#pragma once
// Shows a view in a borderless floating panel, made on the first show and kept from then on: centred on the
// screen under the pointer (40 points above the middle, its bottom never closer than 24 points to the foot of
// the visible frame) or at an anchor's origin. Escape hides it and, when asked, so does losing key status;
// each hide tells `onDismiss` after ordering the panel out.
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Rect.h"
#include "Platform/Shell/Pointer.h"
#include "Platform/Shell/ScreenProvider.h"
#include "Platform/Shell/WindowDelegate.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnFloatingNSPanel.h"

namespace tarn {

class TarnFloatingPanelController final : public platform::shell::WindowDelegate {
 public:
  using ContentBuilder = std::function<platform::ui::View()>;

  // Makes no window.
  TarnFloatingPanelController(platform::Size size, bool dismissOnResignKey, std::function<void()> onDismiss);
  ~TarnFloatingPanelController() override;
  TarnFloatingPanelController(const TarnFloatingPanelController&) = delete;
  TarnFloatingPanelController& operator=(const TarnFloatingPanelController&) = delete;

  // False while no panel exists.
  bool isVisible() const;
  // Builds the content once, shows it at the size, positions the panel, makes it key and front, then
  // activates the application (when there is one).
  void show(bool centeredOnActiveScreen, std::optional<platform::Rect> anchorFrame, const ContentBuilder& content);
  // Hides a visible panel (without building content); shows otherwise.
  void toggle(bool centeredOnActiveScreen, std::optional<platform::Rect> anchorFrame, const ContentBuilder& content);
  // Orders the panel out when there is one, then tells `onDismiss`, even when no panel was ever shown.
  void hide();

  void windowDidResignKey(platform::shell::Window& window) override;

  // Where the screens and the pointer come from; replaceable, for example by a test.
  std::shared_ptr<const platform::shell::ScreenProvider> screenProvider = platform::shell::ScreenProvider::shared();
  platform::shell::PointerLocationProvider pointerLocationProvider = &platform::shell::Pointer::location;
  // Measures the hosted content's text; Pango unless replaced.
  std::shared_ptr<platform::ui::TextMeasurer> textMeasurer;

  const TarnFloatingNSPanel* panel() const { return panel_.get(); }
  TarnFloatingNSPanel* panel() { return panel_.get(); }
  platform::Size size() const { return size_; }
  bool dismissOnResignKey() const { return dismissOnResignKey_; }

 private:
  TarnFloatingNSPanel& ensurePanel();
  void orderOutAndNotify();
  platform::Size size_;
  bool dismissOnResignKey_;
  std::function<void()> onDismiss_;
  std::unique_ptr<TarnFloatingNSPanel> panel_;
  // The panel's Escape callback holds this weakly.
  std::shared_ptr<TarnFloatingPanelController*> self_;
};

}  // namespace tarn
