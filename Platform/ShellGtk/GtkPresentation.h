#pragma once
// One sheet or popover on the desktop, with an interaction session of its own over the presented content (built
// again from the presentation's builder at each rebuild) and a hosting widget showing it at the content's ideal
// size, so every control in it takes the mouse and the keys.
// - A sheet is a borderless, modal window transient for the presenting window, placed at the top of the
//   presenting widget and centred on it (on X11; elsewhere the compositor places transient windows).
// - A popover is a GtkPopover pointing at the presenting node's frame from the given edge (leading and trailing
//   follow the node's layout direction); a click outside it closes it.
// Closing by the desktop (Escape not used by the content, a click outside a popover, the window's close) calls the
// presentation's dismiss, which clears the model's flag; the surface goes when the controller sees the flag clear.
#include <functional>
#include <memory>

#include "Platform/Foundation/Rect.h"
#include "Platform/UI/LayoutNode.h"
#include "Platform/UI/ViewInteractionSession.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::shell::gtk {

class GtkViewWidget;

class GtkPresentation {
 public:
  struct Spec {
    ui::Presentation::Kind kind = ui::Presentation::Kind::sheet;
    ui::Presentation::Edge edge = ui::Presentation::Edge::bottom;
    Rect anchor;  // the presenting node's frame in the presenter's tree
    ui::LayoutDirection direction = ui::LayoutDirection::leftToRight;
    std::function<ui::ViewNodePtr()> content;
    std::function<void()> dismiss;
  };

  // Opens at once; the presenter's widget must be in a window and outlive this object.
  GtkPresentation(GtkViewWidget& presenter, Spec spec);
  ~GtkPresentation();
  GtkPresentation(const GtkPresentation&) = delete;
  GtkPresentation& operator=(const GtkPresentation&) = delete;

  ui::Presentation::Kind kind() const { return spec_.kind; }
  ui::Presentation::Edge edge() const { return spec_.edge; }
  // The window (sheet) or the popover showing it.
  GtkWidget* surface() const { return surface_; }
  GtkViewWidget& viewWidget() { return *widget_; }
  ui::ViewInteractionSession& session() { return *session_; }
  // The content's ideal size, in points, as the surface shows it.
  Size contentSize() const { return size_; }

  // The presenter's tree was laid out again: the presenting node's frame and the builder of the new tree; with
  // `rebuilt` the content is built again too.
  void update(Rect anchor, std::function<ui::ViewNodePtr()> content, bool rebuilt);

 private:
  void resize();
  void placeSheet();
  GtkViewWidget& presenter_;
  Spec spec_;
  Size size_{0, 0};
  std::unique_ptr<ui::ViewInteractionSession> session_;
  std::unique_ptr<GtkViewWidget> widget_;
  GtkWidget* surface_ = nullptr;
};

}  // namespace platform::shell::gtk
