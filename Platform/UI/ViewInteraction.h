#pragma once
// Pointer, key and focus interaction on a laid-out tree, as a window would drive it.
// - Hit testing finds the topmost node that draws at a point (text, images, shapes, canvases, fields,
//   progress, dividers) or whose content shape holds it; `allowsHitTesting(false)` hides a node and everything
//   in it; a content shape makes its whole shape take hits, and nothing outside it. A stroked shape without a
//   fill takes hits on its stroke only; an overlay that only draws (no button, field, menu, tap or hosted view
//   in it) never takes a hit its content would take; a scroll view's content takes none outside the viewport.
// - A button arms on press and fires on release inside itself; a disabled one (or one inside a disabled node)
//   never arms. A tap that meets no button runs the nearest tap gesture on the hit path.
// - Tooltips: the `help` of the deepest node on the hit path that has one.
// - Focus: the focusable nodes and text fields in node order; Tab moves forward, Shift-Tab back, wrapping.
// - Keys: a key shortcut runs the first enabled node that carries it (its button action or its tap); Escape
//   dismisses the sheet or popover in front first.
// - Presentations: the sheets and popovers whose bound flags are set.
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Point.h"
#include "Platform/UI/LayoutNode.h"

namespace platform::ui {

struct AccessibilityElement {
  std::string role;
  std::string label;
  Rect frame;
  std::function<void()> defaultAction;
  std::vector<AccessibilityElement> children;
};

// A presentation that is showing: its content, the frame of the node presenting it, and how to dismiss it.
struct PresentedView {
  Presentation::Kind kind;
  Presentation::Edge edge;
  ViewNodePtr content;
  Rect anchor;
  std::function<void()> dismiss;
};

class ViewInteraction {
 public:
  explicit ViewInteraction(const LayoutNode& root) : root_(root) {}

  // From the root down to the node hit at the point; empty when nothing takes the hit.
  std::vector<const LayoutNode*> hitPath(Point point) const;
  const LayoutNode* hitTest(Point point) const;

  void pointerDown(Point point);
  // Returns whether a button fired.
  bool pointerUp(Point point);
  const LayoutNode* pressedButton() const { return pressed_; }
  // A press and release at the point; a tap gesture runs when no button took it. Returns whether anything ran.
  bool tap(Point point);

  std::string tooltipAt(Point point) const;

  std::vector<const LayoutNode*> focusOrder() const;
  // The node after (or before) the current one in the focus order, wrapping; the first (or last) for none.
  const LayoutNode* nextFocus(const LayoutNode* current, bool backwards = false) const;

  // The sheets and popovers whose flags are set, in node order (the last is in front).
  std::vector<PresentedView> presentations() const;

  // Runs the first enabled node with the shortcut; returns whether one ran. Escape first dismisses the
  // presentation in front, when one is showing.
  bool pressKey(const std::string& key) const;

  // The enabled button on a hit path (the deepest), none when the path holds none or a disabled node.
  static const LayoutNode* buttonOn(const std::vector<const LayoutNode*>& path);

  // Nodes with an accessibility role or label (and buttons, as "button" with their label's texts), nested as
  // the tree nests them.
  std::vector<AccessibilityElement> accessibilityTree() const;

 private:
  const LayoutNode& root_;
  const LayoutNode* pressed_ = nullptr;
};

}  // namespace platform::ui
