/*
 * Compares the presentations a widget's tree asks for with those open, and opens, updates or
 * closes surfaces to match. Changes of the session and the widget's map and unmap signals all lead
 * to sessionChanged(), which queues one idle call, and that runs sync(). As sync() runs only from
 * there, a presentation whose own handler calls dismiss is not destroyed inside that call.
 */
#include "Platform/ShellGtk/GtkPresentationController.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "Platform/ShellGtk/GtkPresentation.h"
#include "Platform/ShellGtk/GtkSignal.h"
#include "Platform/ShellGtk/GtkViewWidget.h"
#include "Platform/UI/LayoutNode.h"

namespace platform::shell::gtk {

namespace {

// A presentation whose flag is set, found where the tree lays out its node. The content is not built here: the
// flags are looked at after every change, and building a sheet's content can be costly.
struct Wanted {
  // With path {0, 2} and index 1 this is the second presentation of the third child of the root's
  // first child. The two pointers lead into the session's tree, so an entry serves only the sync()
  // that collected it.
  std::vector<std::size_t> path;
  std::size_t index = 0;
  const ui::Presentation* presentation = nullptr;
  const ui::LayoutNode* laid = nullptr;
};

// Adds a node's own presentations before its children's, which gives the order in which they are
// shown. The path is shared through the walk and restored after each child; entries take a copy.
void collect(const ui::LayoutNode& laid, std::vector<std::size_t>& path, std::vector<Wanted>& out) {
  const auto& presentations = laid.node->presentations;
  for (std::size_t i = 0; i < presentations.size(); ++i) {
    const ui::Presentation& p = presentations[i];
    if (p.isPresented && p.content && p.isPresented()) out.push_back({path, i, &p, &laid});
  }
  for (std::size_t c = 0; c < laid.children.size(); ++c) {
    path.push_back(c);
    collect(laid.children[c], path, out);
    path.pop_back();
  }
}

}  // namespace

GtkPresentationController::GtkPresentationController(GtkViewWidget& widget) : widget_(widget) {
  // A presenter out of sight shows nothing; its presentations open again when it is back.
  const auto look =
      callback([](GtkWidget*, gpointer data) { static_cast<GtkPresentationController*>(data)->sessionChanged(); });
  mapHandler_ = g_signal_connect(widget_.widget(), "map", look, this);
  unmapHandler_ = g_signal_connect(widget_.widget(), "unmap", look, this);
}

GtkPresentationController::~GtkPresentationController() {
  // The queued call holds a plain pointer to this controller, so it must not outlive it.
  if (idleSource_) g_source_remove(idleSource_);
  g_signal_handler_disconnect(widget_.widget(), mapHandler_);
  g_signal_handler_disconnect(widget_.widget(), unmapHandler_);
  closeAll();
}

void GtkPresentationController::closeAll() {
  // The front ones first, as the desktop would close them.
  while (!open_.empty()) open_.pop_back();
}

void GtkPresentationController::sessionChanged() {
  if (!idleSource_) idleSource_ = g_idle_add(&GtkPresentationController::idle, this);
}

int GtkPresentationController::idle(void* data) {
  auto* self = static_cast<GtkPresentationController*>(data);
  // Cleared before sync(), so that a change reported while it runs queues another look instead of
  // being lost.
  self->idleSource_ = 0;
  self->sync();
  return G_SOURCE_REMOVE;
}

std::vector<GtkPresentation*> GtkPresentationController::shown() const {
  std::vector<GtkPresentation*> all;
  for (const Open& open : open_) all.push_back(open.shown.get());
  return all;
}

void GtkPresentationController::presenterRebuilt() {
  // Set before the widget is told, so the next sync() reports the rebuild as not its own.
  pushed_ = true;
  widget_.contentChanged();
}

void GtkPresentationController::sync() {
  ui::ViewInteractionSession& session = widget_.session();
  const ui::LayoutNode& tree = session.tree();
  // A new root node means a new tree. lastRoot_ starts null and pushed_ true, so the first look
  // counts as a rebuild caused from outside.
  const bool rebuilt = tree.node != lastRoot_;
  lastRoot_ = tree.node;
  const bool own = !pushed_;
  pushed_ = false;
  if (rebuilt && rebuilt_) rebuilt_(own);

  std::vector<Wanted> wanted;
  // An unmapped widget leaves the wanted list empty, so everything open closes below while the
  // flags stay set.
  if (gtk_widget_get_mapped(widget_.widget())) {
    std::vector<std::size_t> path;
    collect(tree, path, wanted);
  }
  const auto matches = [](const Open& open, const Wanted& want) {
    return open.path == want.path && open.index == want.index && open.kind == want.presentation->kind;
  };
  // Those no longer wanted close, the front ones first.
  for (std::size_t i = open_.size(); i-- > 0;) {
    const bool keep = std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return matches(open_[i], w); });
    // Going backwards, an erase shifts only entries already looked at.
    if (!keep) open_.erase(open_.begin() + std::ptrdiff_t(i));
  }
  std::vector<Open> next;
  for (const Wanted& want : wanted) {
    const ui::Presentation& p = *want.presentation;
    const auto found = std::find_if(open_.begin(), open_.end(), [&](const Open& open) { return matches(open, want); });
    if (found != open_.end()) {
      // An open presentation is kept, not made again, so its surface and session live through a
      // rebuild of the presenter's tree.
      found->shown->update(want.laid->frame, p.content, rebuilt);
      next.push_back(std::move(*found));
      // The moved-from entry is taken out at once, so later matches never see its empty pointer.
      open_.erase(found);
      continue;
    }
    GtkPresentation::Spec spec;
    spec.kind = p.kind;
    spec.edge = p.edge;
    spec.anchor = want.laid->frame;
    spec.direction = want.laid->direction;
    spec.content = p.content;
    // Copies the setter instead of keeping p, which belongs to a tree that may be replaced while
    // the presentation is open. Telling the presenter makes the cleared flag be looked at.
    spec.dismiss = [set = p.setPresented, presenter = &widget_] {
      if (set) set(false);
      presenter->contentChanged();
    };
    next.push_back({want.path, want.index, p.kind, std::make_unique<GtkPresentation>(widget_, std::move(spec))});
  }
  open_ = std::move(next);
}

}  // namespace platform::shell::gtk
