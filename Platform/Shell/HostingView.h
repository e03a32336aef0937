#pragma once
// A native view that shows a view tree (Platform/UI) laid out at its bounds. Hits in the tree are answered
// with native views of the kind the platform would put there: a text field's node with a text field (a text
// editor's with a text view), a button's with a button, and a node carrying the identifier of a hosted
// native view with that view (how a tree holds a platform view); elsewhere with the hosting view itself.
// Mouse events reaching any of them press and release the tree's buttons at the event's location, so a
// release far outside never fires the button pressed. The interaction lives in a session kept across rebuilds:
// a click focuses a field, key events reaching the view (as first responder) type into it, pointer moves give
// hover, tooltips and the tree's cursors, shown through the cursor stack.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/ViewCursorBinding.h"
#include "Platform/UI/LayoutNode.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewInteractionSession.h"

namespace platform::shell {

class HostingView : public NativeView {
 public:
  HostingView(ui::View rootView, std::shared_ptr<ui::TextMeasurer> measurer);
  ~HostingView() override;

  const ui::View& rootView() const { return rootView_; }
  void setRootView(ui::View rootView);

  // Places the native view over the tree's node with that identifier at every layout (hidden while no such
  // node is laid out). Returns the hosted view.
  NativeView* hostNativeView(const std::string& identifier, std::unique_ptr<NativeView> view);
  NativeView* hostedView(const std::string& identifier) const;
  // A node that takes hits over all the space it is offered, for a hosted native view.
  static ui::View nativeViewSlot(const std::string& identifier);

  // The tree laid out at the bounds' size (again after the root or the size changed).
  const ui::LayoutNode& layout();
  // From this view's coordinates (y up) into the tree's (top-left origin, y down).
  Point treePoint(Point local) const { return {local.x, frame().height() - local.y}; }

  NativeView* hitTest(Point pointInSuperview) override;
  void mouseDown(const Event& event) override;
  void mouseDragged(const Event& event) override;
  void mouseUp(const Event& event) override;
  void mouseMoved(const Event& event) override;
  // Keys go to the focused field (typed characters, editing keys) or the tree's shortcuts; the rest goes on up
  // the responder chain.
  bool keyDown(const Event& event) override;

  // The interaction with the tree: its focus, text editing, hover and scrolling.
  ui::ViewInteractionSession& session() { return *session_; }
  // The stack the tree's cursors are shown through; the application's by default.
  void setCursorStack(CursorStack& stack);

  // Which safe-area insets reach the root view, and which sizes the window takes from the tree, as bit sets;
  // a new hosting view gives both in full.
  enum SafeAreaRegion : unsigned { containerRegion = 1u << 0, keyboardRegion = 1u << 1 };
  enum SizingOption : unsigned {
    minSizeOption = 1u << 0,
    intrinsicContentSizeOption = 1u << 1,
    maxSizeOption = 1u << 2
  };
  unsigned safeAreaRegions() const { return safeAreaRegions_; }
  void setSafeAreaRegions(unsigned regions) { safeAreaRegions_ = regions; }
  unsigned sizingOptions() const { return sizingOptions_; }
  void setSizingOptions(unsigned options) { sizingOptions_ = options; }

  // The buttons that fired, counted, for tests of the gesture rules.
  int firedButtonCount() const { return firedButtons_; }

 private:
  class Control;
  NativeView* control(NativeViewKind kind);
  std::shared_ptr<ui::TextMeasurer> measurer_;
  ui::View rootView_;
  std::unique_ptr<ui::ViewInteractionSession> session_;
  std::unique_ptr<ViewCursorBinding> cursor_;
  std::map<std::string, NativeView*> hosted_;
  std::map<NativeViewKind, NativeView*> controls_;
  int firedButtons_ = 0;
  unsigned safeAreaRegions_ = containerRegion | keyboardRegion;
  unsigned sizingOptions_ = minSizeOption | intrinsicContentSizeOption | maxSizeOption;
};

}  // namespace platform::shell
