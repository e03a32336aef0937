/*
 * Drives input on one laid-out tree, which is held by reference and must outlive the object.
 * Pointer questions go through a recursive hit test that yields the path from the root to the
 * target; buttons, taps and tooltips are then read off that path. A press remembers its button by
 * address in pressed_, so press and release must use the same tree. Focus, shortcuts,
 * presentations and accessibility each walk the tree depth first, parents before children.
 */
#include "Platform/UI/ViewInteraction.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/LayerHostView.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {

namespace {

// The far edges are excluded, so a point on the edge two adjacent frames share belongs to one of
// them: in a frame from 0 to 10, x = 10 is outside.
bool inside(const Rect& frame, Point p) {
  return p.x >= frame.minX() && p.x < frame.maxX() && p.y >= frame.minY() && p.y < frame.maxY();
}

bool insideShape(const ShapeStyle& shape, const Rect& frame, Point p) {
  if (!inside(frame, p)) return false;
  const double w = frame.width(), h = frame.height();
  if (shape.kind == ShapeKind::ellipse) {
    // Offsets from the centre are measured in half-axes. In a 100 by 50 ellipse at the origin,
    // (95, 45) gives 0.9 and 0.8, whose squares sum to 1.45, so it misses. An empty frame was
    // rejected above, so nothing divides by zero.
    const double dx = (p.x - frame.minX() - w / 2) / (w / 2), dy = (p.y - frame.minY() - h / 2) / (h / 2);
    return dx * dx + dy * dy <= 1;
  }
  double radius = 0;
  if (shape.kind == ShapeKind::capsule) radius = std::min(w, h) / 2;
  // The cap at half of each side keeps the lower bound of the clamps below from passing the upper
  // one.
  if (shape.kind == ShapeKind::roundedRectangle) radius = std::min({shape.cornerRadius, w / 2, h / 2});
  if (radius <= 0) return true;
  // Outside the corner circles the corners are empty.
  const double cx = std::clamp(p.x, frame.minX() + radius, frame.maxX() - radius);
  const double cy = std::clamp(p.y, frame.minY() + radius, frame.maxY() - radius);
  // The clamp gives the nearest point of the inner rectangle. With radius 10, the point (2, 2) is
  // measured from (10, 10), about 11.3 away, and misses; along a straight side just one coordinate
  // differs, by at most the radius.
  return std::hypot(p.x - cx, p.y - cy) <= radius;
}

bool drawsContent(const LayoutNode& laid) {
  const ViewNode& node = *laid.node;
  switch (node.kind) {
    case ViewKind::text: return !node.text.empty();
    case ViewKind::image:
    case ViewKind::canvas:
    case ViewKind::textField:
    case ViewKind::progress:
    case ViewKind::divider: return true;
    case ViewKind::shape: return node.shape.fill.has_value() || node.shape.stroke.has_value();
    default: return false;
  }
}

// Whether the node draws at the point: a stroke-only shape draws only on its border (inside its edge), so the
// inside of an outline is left to what lies under it.
bool drawsAt(const LayoutNode& laid, Point p) {
  if (!drawsContent(laid) || !inside(laid.frame, p)) return false;
  const ViewNode& node = *laid.node;
  if (node.kind != ViewKind::shape || node.shape.fill) return true;
  if (!insideShape(node.shape, laid.frame, p)) return false;
  const double width = std::max(1.0, node.shape.lineWidth);
  const Rect& f = laid.frame;
  // A border this thick meets in the middle and leaves no hole; returning here also keeps the
  // inner rectangle's size positive. Otherwise a 100 by 40 shape with a line of 3 has a 94 by 34
  // hole.
  if (f.width() <= 2 * width || f.height() <= 2 * width) return true;
  ShapeStyle inner = node.shape;
  inner.cornerRadius = std::max(0.0, inner.cornerRadius - width);
  return !insideShape(inner, Rect(f.minX() + width, f.minY() + width, f.width() - 2 * width, f.height() - 2 * width),
                      p);
}

bool hit(const LayoutNode& laid, Point p, std::vector<const LayoutNode*>& path);

// Whether a hit path leads to something a person acts on: a decoration made of such things is a control of
// its own (a button laid over a picture), one made of drawing only is not.
bool actsOn(const std::vector<const LayoutNode*>& path, std::size_t from) {
  for (std::size_t i = from; i < path.size(); ++i) {
    const ViewNode& node = *path[i]->node;
    if (node.kind == ViewKind::button || node.kind == ViewKind::textField || node.kind == ViewKind::menu ||
        node.onTap || node.hostedView || node.focusable)
      return true;
  }
  return false;
}

// On success the path has grown by the nodes from this one down to the target; on failure it is
// left as it came in. Callers rely on that when they try one child after another with the same
// vector.
bool hit(const LayoutNode& laid, Point p, std::vector<const LayoutNode*>& path) {
  const ViewNode& node = *laid.node;
  if (!node.allowsHitTesting) return false;
  if (node.contentShape && !insideShape(*node.contentShape, laid.frame, p)) return false;
  // A hosted view decides for itself, in its own coordinates.
  if (node.hostedView && !node.hostedView->hitTest({p.x - laid.frame.minX(), p.y - laid.frame.minY()})) return false;
  // A scroll view shows its content only inside its viewport.
  if (node.kind == ViewKind::scroll && !inside(laid.frame, p)) return false;
  // Children are tried even when the point lies outside this node's own frame, so content that
  // overflows its parent can still be hit.
  path.push_back(&laid);
  if (node.kind == ViewKind::overlay && laid.children.size() == 2) {
    // The decoration lies on top, but a decoration that is drawing only (a border, a sheen) never takes the
    // hit from the content it decorates.
    const std::size_t mark = path.size();
    if (hit(laid.children[1], p, path)) {
      // Only nodes from the mark on are checked, so a button around the overlay does not make its
      // decoration count as a control.
      if (actsOn(path, mark)) return true;
      // The content is tried on a copy cut back to the overlay itself, so the decoration's path
      // survives if the content does not take the hit.
      std::vector<const LayoutNode*> content(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(mark));
      if (hit(laid.children[0], p, content)) {
        path = std::move(content);
        return true;
      }
      return true;
    }
    if (hit(laid.children[0], p, path)) return true;
  } else {
    // Later children lie on top, except a background's decoration, which lies under its content.
    std::vector<const LayoutNode*> order;
    for (const LayoutNode& child : laid.children) order.push_back(&child);
    if (node.kind != ViewKind::background) std::reverse(order.begin(), order.end());
    for (const LayoutNode* child : order)
      if (hit(*child, p, path)) return true;
  }
  // A container that draws nothing is no target by itself: it is removed again and the point falls
  // through to what lies behind.
  if (node.contentShape || drawsAt(laid, p)) return true;
  path.pop_back();
  return false;
}

void collectFocus(const LayoutNode& laid, bool enabled, std::vector<const LayoutNode*>& out) {
  enabled = enabled && laid.node->enabled;
  // The whole subtree is skipped, so an enabled field inside a disabled group cannot take the
  // focus.
  if (!enabled) return;
  if (laid.node->focusable || laid.node->kind == ViewKind::textField) out.push_back(&laid);
  for (const LayoutNode& child : laid.children) collectFocus(child, enabled, out);
}

const ViewNode* findShortcut(const LayoutNode& laid, const std::string& key) {
  if (!laid.node->enabled) return nullptr;
  // A match must have something to run; pressKey relies on this when it calls onTap without
  // checking it.
  if (laid.node->keyboardShortcut == key && (laid.node->action || laid.node->onTap)) return laid.node.get();
  for (const LayoutNode& child : laid.children)
    if (const ViewNode* found = findShortcut(child, key)) return found;
  return nullptr;
}

void collectAccessibility(const LayoutNode& laid, std::vector<AccessibilityElement>& out) {
  const ViewNode& node = *laid.node;
  const bool isButton = node.kind == ViewKind::button;
  if (!node.accessibilityRole.empty() || !node.accessibilityLabel.empty() || isButton) {
    AccessibilityElement element;
    element.role = !node.accessibilityRole.empty() ? node.accessibilityRole : isButton ? "button" : "";
    element.label = node.accessibilityLabel;
    if (element.label.empty() && isButton) {
      for (const std::string& text : ViewQuery::texts(laid)) element.label += (element.label.empty() ? "" : " ") + text;
    }
    element.frame = laid.frame;
    // An explicit accessibility action comes first; a button's own action is offered only while
    // the button is enabled.
    element.defaultAction = node.accessibilityAction ? node.accessibilityAction : isButton && node.enabled ? node.action
                                                                                                          : node.onTap;
    for (const LayoutNode& child : laid.children) collectAccessibility(child, element.children);
    out.push_back(std::move(element));
    return;
  }
  // A node that is no element itself is left out, and its descendants join the nearest element
  // above it, or the top level.
  for (const LayoutNode& child : laid.children) collectAccessibility(child, out);
}

}  // namespace

std::vector<const LayoutNode*> ViewInteraction::hitPath(Point point) const {
  std::vector<const LayoutNode*> path;
  hit(root_, point, path);
  return path;
}

const LayoutNode* ViewInteraction::hitTest(Point point) const {
  const auto path = hitPath(point);
  return path.empty() ? nullptr : path.back();
}

// Later entries overwrite earlier ones, so the deepest button wins. A disabled node rules the
// button out even when it lies below it, in the label.
const LayoutNode* ViewInteraction::buttonOn(const std::vector<const LayoutNode*>& path) {
  const LayoutNode* button = nullptr;
  for (const LayoutNode* laid : path) {
    if (!laid->node->enabled) return nullptr;  // a disabled node disables everything in it
    if (laid->node->kind == ViewKind::button) button = laid;
  }
  return button;
}

void ViewInteraction::pointerDown(Point point) { pressed_ = buttonOn(hitPath(point)); }

bool ViewInteraction::pointerUp(Point point) {
  const LayoutNode* armed = pressed_;
  // Disarmed before the action runs, and also when the release misses, so one press fires at most
  // once.
  pressed_ = nullptr;
  if (!armed || buttonOn(hitPath(point)) != armed || !armed->node->action) return false;
  armed->node->action();
  return true;
}

bool ViewInteraction::tap(Point point) {
  const auto path = hitPath(point);
  // A button on the path settles the tap: if it has no action, the result is false and no tap
  // gesture is tried.
  if (buttonOn(path)) {
    pointerDown(point);
    return pointerUp(point);
  }
  for (const LayoutNode* laid : path)
    if (!laid->node->enabled) return false;
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if ((*it)->node->onTap) {
      (*it)->node->onTap();
      return true;
    }
  return false;
}

// Enabled state is not looked at, so a disabled control still shows its help.
std::string ViewInteraction::tooltipAt(Point point) const {
  const auto path = hitPath(point);
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if (!(*it)->node->help.empty()) return (*it)->node->help;
  return {};
}

std::vector<const LayoutNode*> ViewInteraction::focusOrder() const {
  std::vector<const LayoutNode*> order;
  collectFocus(root_, true, order);
  return order;
}

const LayoutNode* ViewInteraction::nextFocus(const LayoutNode* current, bool backwards) const {
  const auto order = focusOrder();
  if (order.empty()) return nullptr;
  const auto at = std::find(order.begin(), order.end(), current);
  // Covers no current node as well as one that has left the order, for example because it was
  // disabled.
  if (at == order.end()) return backwards ? order.back() : order.front();
  const std::size_t index = static_cast<std::size_t>(at - order.begin());
  // The size is added before subtracting because the index is unsigned: going back from 0 among 3
  // gives (0 + 3 - 1) % 3 = 2, the last.
  return backwards ? order[(index + order.size() - 1) % order.size()] : order[(index + 1) % order.size()];
}

namespace {

void collectPresentations(const LayoutNode& laid, std::vector<PresentedView>& out) {
  for (const Presentation& p : laid.node->presentations)
    if (p.isPresented && p.isPresented() && p.content) {
      // The dismiss closure keeps its own copy of the setter, so it does not depend on the tree
      // staying alive.
      const auto set = p.setPresented;
      // The content is built afresh on every call, so callers should not expect the same nodes
      // from two calls.
      out.push_back({p.kind, p.edge, p.content(), laid.frame, [set] {
                       if (set) set(false);
                     }});
    }
  for (const LayoutNode& child : laid.children) collectPresentations(child, out);
}

}  // namespace

std::vector<PresentedView> ViewInteraction::presentations() const {
  std::vector<PresentedView> shown;
  collectPresentations(root_, shown);
  return shown;
}

bool ViewInteraction::pressKey(const std::string& key) const {
  if (key == "escape") {
    const auto shown = presentations();
    if (!shown.empty()) {
      shown.back().dismiss();
      return true;
    }
  }
  // Escape gets here too when nothing is presented, so a node may carry it as its shortcut.
  const ViewNode* node = findShortcut(root_, key);
  if (!node) return false;
  if (node->action) node->action();
  else node->onTap();
  return true;
}

std::vector<AccessibilityElement> ViewInteraction::accessibilityTree() const {
  std::vector<AccessibilityElement> elements;
  collectAccessibility(root_, elements);
  return elements;
}

}  // namespace platform::ui
