#pragma once
// The hosting widget: shows a view tree in a GTK window and hands a person's input to its interaction session.
// It lays the tree out at the widget's size, draws it with the Cairo renderer at the surface's scale factor (only
// when the session says something changed), and feeds pointer presses, moves and releases, wheel and touchpad
// scrolling, keys and text input into the session. Text input goes through an input-method context while a field
// has the focus, so dead keys, compose sequences and input methods type as in any GTK program. Keys the tree does
// not use go to the unhandled-key handler (the window's cancel operation, the menus' key equivalents).
//
// GTK types stay out of this header: only programs that open windows include GTK.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/UI/ViewInteractionSession.h"
#include "Platform/UI/WindowId.h"

namespace platform::ui {
class LayerHostView;
}

typedef struct _GtkWidget GtkWidget;

namespace platform::shell::gtk {

class GtkPresentationController;
class GtkViewMenu;

class GtkViewWidget {
 public:
  // The session must outlive the widget.
  explicit GtkViewWidget(ui::ViewInteractionSession& session);
  ~GtkViewWidget();
  GtkViewWidget(const GtkViewWidget&) = delete;
  GtkViewWidget& operator=(const GtkViewWidget&) = delete;

  // The GTK widget (a drawing area), for a window's child; it lives as long as this object.
  GtkWidget* widget() const { return area_; }
  ui::ViewInteractionSession& session() { return session_; }

  // Painted under the tree; the tree's transparent parts show it.
  void setBackground(GraphicsColor color);
  GraphicsColor background() const { return background_; }
  // A key the tree did not use, by its view-layer name; returns whether someone used it.
  void setUnhandledKeyHandler(std::function<bool(const std::string& key, ui::KeyModifiers modifiers)> handler);
  // A press, drag, release or move of the primary button's pointer, in the widget's points (top-left origin).
  struct PointerEvent {
    enum class Kind { down, dragged, up, moved };
    Kind kind = Kind::moved;
    Point point;
    ui::KeyModifiers modifiers = ui::KeyModifier::none;
    int clickCount = 1;
  };
  // When set, pointer events go to the handler (the shell window's event dispatch) instead of straight into the
  // session; the pointer leaving the widget, the wheel, keys and text input still go to the session.
  void setPointerHandler(std::function<void(const PointerEvent&)> handler);
  // Told when GTK gives the widget a new size, in points.
  void setResizeHandler(std::function<void(Size)> handler);

  // The view models changed on their own: the tree is built and drawn again.
  void contentChanged();
  // How many frames the widget drew, for tests of "draws only on change".
  int drawCount() const { return drawCount_; }

  // The tree of the session as the widget draws it: laid out in `size` points, at `scale`, over the background.
  // The same pixels the widget puts on screen, for comparisons with what the display shows.
  static GraphicsImage renderImage(ui::ViewInteractionSession& session, Size size, double scale,
                                   GraphicsColor background);

  // The sheets and popovers the tree presents, shown in surfaces of their own while their flags are set.
  GtkPresentationController& presentations() { return *presentations_; }

  // The session's menu host: its menus and pickers open as popovers at their nodes.
  GtkViewMenu& menu() const { return *menu_; }

  // Layer-hosted views of the tree (the animated backdrop) are put into this window (a shell window's number),
  // so they can ask the desktop whether anyone sees it; they leave it when they leave the tree or the widget
  // goes. While any of their layers has an animation, the widget draws on its frame clock (up to 30 frames a
  // second, fewer when a frame takes long to draw); when none has, it draws only on change again.
  void setHostWindow(std::optional<ui::WindowId> window);
  // The desktop's state changed (shown, hidden, miniaturised, covered, asleep): hosted views may have started or
  // stopped their motion, so the widget draws once more and looks again.
  void hostedLayersChanged();
  bool isAnimating() const { return tick_ != 0; }
  // Hands the press under way to the desktop, which moves the window with the pointer until the button goes
  // up (a title bar drawn by the views, a panel on a display where only the compositor places windows). False
  // outside a press, or once this press started a move.
  bool beginWindowMove();

 private:
  struct Signals;
  void afterEvent();
  ui::ViewInteractionSession& session_;
  GtkWidget* area_ = nullptr;
  std::unique_ptr<Signals> signals_;
  GraphicsColor background_ = GraphicsColor::rgb(0.93, 0.93, 0.93, 1);
  std::function<bool(const std::string&, ui::KeyModifiers)> unhandledKey_;
  std::function<void(const PointerEvent&)> pointer_;
  void deliver(const PointerEvent& event);
  std::function<void(Size)> resized_;
  int drawCount_ = 0;
  std::unique_ptr<GtkPresentationController> presentations_;
  std::unique_ptr<GtkViewMenu> menu_;
  void syncHostedLayers();
  std::optional<ui::WindowId> hostWindow_;
  std::vector<std::weak_ptr<ui::LayerHostView>> hosted_;
  unsigned tick_ = 0;
  unsigned moveReset_ = 0;
  long long lastFrame_ = 0;
  // How long the last frame took to draw, in microseconds.
  long long drawCost_ = 0;
  void watchAppearance();
};

}  // namespace platform::shell::gtk
