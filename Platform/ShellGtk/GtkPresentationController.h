#pragma once
// Shows the sheets and popovers a hosting widget's tree presents in surfaces of their own, following their flags:
// a presentation opens when its flag is found set after a change of the tree or its view models, and closes when
// the flag is found cleared (or the presenting node is gone). The flags are looked at once the loop is idle after
// the session asked to draw again, so a burst of events costs one look.
//
// Each shown presentation hosts its content in a hosting widget of its own, which has a controller of its own:
// presentations nest. The widgets keep each other current: a tree built again because of a person's event or a
// change of the view models has the presenter build its tree again (the flags or its looks may have changed), and
// a presenter built again has its shown content built again (without telling the presenter back).
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/UI/ViewNode.h"

namespace platform::shell::gtk {

class GtkPresentation;
class GtkViewWidget;

class GtkPresentationController {
 public:
  // Made by the widget itself, which it must not outlive.
  explicit GtkPresentationController(GtkViewWidget& widget);
  ~GtkPresentationController();
  GtkPresentationController(const GtkPresentationController&) = delete;
  GtkPresentationController& operator=(const GtkPresentationController&) = delete;

  // The session asked to draw again: the flags are looked at once the loop is idle.
  void sessionChanged();
  // The shown presentations in the tree's node order (the last is in front).
  std::vector<GtkPresentation*> shown() const;

  // Told when the widget's tree was built anew: `own` is false when the presenter's rebuild caused it.
  void setRebuiltHandler(std::function<void(bool own)> handler) { rebuilt_ = std::move(handler); }
  // The presenter's tree was built again: this tree is built again too.
  void presenterRebuilt();
  // Closes every shown presentation (the front ones first) without touching their flags: the widget is going.
  void closeAll();

 private:
  struct Open {
    std::vector<std::size_t> path;  // the presenting node's child indices from the root
    std::size_t index = 0;          // which of the node's presentations
    ui::Presentation::Kind kind = ui::Presentation::Kind::sheet;
    std::unique_ptr<GtkPresentation> shown;
  };
  static int idle(void* data);
  void sync();
  GtkViewWidget& widget_;
  unsigned idleSource_ = 0;
  unsigned long mapHandler_ = 0;
  unsigned long unmapHandler_ = 0;
  // The root of the tree last looked at, held so that a tree built later cannot take its address.
  ui::ViewNodePtr lastRoot_;
  bool pushed_ = true;  // the next rebuild came from the presenter (the first one from opening)
  std::function<void(bool)> rebuilt_;
  std::vector<Open> open_;
};

}  // namespace platform::shell::gtk
