#include "Platform/Shell/HostingView.h"

#include <limits>

#include "Platform/Shell/Event.h"
#include "Platform/Shell/Window.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::shell {

// Stands for a control the tree draws: it fills the hosting view (hits land on it only when the hosting view
// answers it) and hands its mouse events to the hosting view.
class HostingView::Control final : public NativeView {
 public:
  Control(NativeViewKind kind, HostingView& host) : NativeView(kind), host_(host) {}
  NativeView* hitTest(Point) override { return nullptr; }
  void mouseDown(const Event& event) override { host_.mouseDown(event); }
  void mouseDragged(const Event& event) override { host_.mouseDragged(event); }
  void mouseUp(const Event& event) override { host_.mouseUp(event); }
  void mouseMoved(const Event& event) override { host_.mouseMoved(event); }
  // The tree's controls take the first click exactly when their hosting view does.
  bool acceptsFirstMouse(const Event* event) const override { return host_.acceptsFirstMouse(event); }

 private:
  HostingView& host_;
};

namespace {

// Only these four modifiers are carried over; caps lock, numeric pad, help and function are
// dropped.
ui::KeyModifiers keyModifiers(EventModifierFlags flags) {
  ui::KeyModifiers modifiers = ui::KeyModifier::none;
  if (flags & EventModifier::shift) modifiers |= ui::KeyModifier::shift;
  if (flags & EventModifier::control) modifiers |= ui::KeyModifier::control;
  if (flags & EventModifier::option) modifiers |= ui::KeyModifier::alt;
  if (flags & EventModifier::command) modifiers |= ui::KeyModifier::super;
  return modifiers;
}

// A key that types itself: one character, not a named key such as "return" or "left".
bool typesCharacter(const std::string& key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key[0]);
  if (lead < 0x20 || lead == 0x7F) return false;
  // The first byte gives the UTF-8 length, and the key must be exactly that long. "a" is 1 byte
  // and passes, "é" starts with 0xC3 and passes with 2, while "return" starts with a 1-byte letter
  // but has 6 bytes and fails.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return key.size() == length;
}

}  // namespace

// The measurer must not be null, since the session is built from the object it points to.
HostingView::HostingView(ui::View rootView, std::shared_ptr<ui::TextMeasurer> measurer)
    : NativeView(NativeViewKind::hosting),
      measurer_(std::move(measurer)),
      rootView_(std::move(rootView)),
      session_(std::make_unique<ui::ViewInteractionSession>(*measurer_)),
      cursor_(std::make_unique<ViewCursorBinding>(CursorStack::shared())) {
  setRootView(rootView_);
}

HostingView::~HostingView() = default;

void HostingView::setRootView(ui::View rootView) {
  rootView_ = std::move(rootView);
  session_->setContent([view = rootView_] { return view; });
}

void HostingView::setCursorStack(CursorStack& stack) {
  // Read before the binding is replaced, so that the new stack goes on showing the same cursor.
  const ui::ViewCursor shown = cursor_->shown();
  cursor_ = std::make_unique<ViewCursorBinding>(stack);
  cursor_->show(shown);
}

NativeView* HostingView::hostNativeView(const std::string& identifier, std::unique_ptr<NativeView> view) {
  NativeView* added = addSubview(std::move(view));
  // The identifier is the link to the tree: layout() looks for a node with the same one, normally
  // made by nativeViewSlot, to place this view.
  hosted_[identifier] = added;
  return added;
}

NativeView* HostingView::hostedView(const std::string& identifier) const {
  const auto found = hosted_.find(identifier);
  return found == hosted_.end() ? nullptr : found->second;
}

ui::View HostingView::nativeViewSlot(const std::string& identifier) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The slot may shrink to 0 and grow without limit on both axes, so the surrounding layout
  // decides its size.
  return ui::View().flexibleFrame(0, std::nullopt, inf, 0, std::nullopt, inf).contentShape({}).identifier(identifier);
}

const ui::LayoutNode& HostingView::layout() {
  const Size size = bounds().size;
  session_->setSize(size);
  const ui::LayoutNode& tree = session_->tree();
  for (const auto& [identifier, view] : hosted_) {
    const ui::LayoutNode* slot = ui::ViewQuery::findIdentifier(tree, identifier);
    // A hosted view whose slot is not in the current tree is hidden rather than removed, and shows
    // again once the slot returns.
    view->setHidden(slot == nullptr);
    if (!slot) continue;
    // The tree's frames run down from the top; the native frame runs up from the bottom.
    const Rect& f = slot->frame;
    // In a view 100 high, a slot from y 10 to 30 gets the native y 100 - 30 = 70 and keeps its
    // height of 20.
    view->setFrame({f.minX(), size.height - f.maxY(), f.width(), f.height()});
  }
  return tree;
}

NativeView* HostingView::control(NativeViewKind kind) {
  auto& slot = controls_[kind];
  if (!slot) {
    auto made = std::make_unique<Control>(kind, *this);
    made->setFrame(bounds());
    slot = addSubview(std::move(made));
  }
  return slot;
}

NativeView* HostingView::hitTest(Point point) {
  if (isHidden()) return nullptr;
  const Rect& f = frame();
  // The point is in the coordinates of frame(), and the far edges are excluded: with x from 10 and
  // a width of 50, 10 is inside and 60 is not. The negated form also turns away NaN.
  if (!(point.x >= f.minX() && point.x < f.maxX() && point.y >= f.minY() && point.y < f.maxY())) return nullptr;
  const ui::LayoutNode& tree = layout();
  const Point local{point.x - f.minX(), point.y - f.minY()};
  const std::vector<const ui::LayoutNode*> path = ui::ViewInteraction(tree).hitPath(treePoint(local));
  // Walks the path from its last node to its first. A hosted view that declines the point does not
  // end the search, so a button or field earlier in the path can still answer.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const ui::ViewNode& node = *(*it)->node;
    if (!node.identifier.empty()) {
      if (NativeView* hosted = hostedView(node.identifier)) {
        if (NativeView* hit = hosted->hitTest(local)) return hit;
      }
    }
    if (node.kind == ui::ViewKind::textField)
      return control(node.multiline ? NativeViewKind::textView : NativeViewKind::textField);
    if (node.kind == ui::ViewKind::button) return control(NativeViewKind::button);
  }
  return this;
}

void HostingView::mouseDown(const Event& event) {
  layout();
  // The session gets the press before it is asked about text input, because the press itself may
  // focus a field.
  session_->pointerDown(treePoint(convertFromWindow(event.locationInWindow())), keyModifiers(event.modifierFlags()),
                        event.clickCount());
  // A focused field takes the keys that follow.
  if (session_->wantsTextInput())
    if (Window* host = window()) host->makeFirstResponder(this);
}

void HostingView::mouseDragged(const Event& event) {
  layout();
  session_->pointerMoved(treePoint(convertFromWindow(event.locationInWindow())));
}

void HostingView::mouseUp(const Event& event) {
  layout();
  // Only a release that the session reports as firing is counted.
  if (session_->pointerUp(treePoint(convertFromWindow(event.locationInWindow())), keyModifiers(event.modifierFlags())))
    ++firedButtons_;
}

void HostingView::mouseMoved(const Event& event) {
  layout();
  session_->pointerMoved(treePoint(convertFromWindow(event.locationInWindow())));
  // Asked after the move, so the cursor matches the pointer's new place.
  cursor_->show(session_->cursor());
}

bool HostingView::keyDown(const Event& event) {
  layout();
  const ui::KeyModifiers modifiers = keyModifiers(event.modifierFlags());
  // Only the typed text turns "space" into a blank; the session's keyDown below still gets the
  // key's name.
  const std::string typed = event.key() == "space" ? std::string(" ") : event.key();
  // With control or super held the key skips typing and goes to the session as a key press,
  // whereas shift and alt still type. What the session does not take goes on to NativeView.
  if (session_->wantsTextInput() && typesCharacter(typed) &&
      !(modifiers & (ui::KeyModifier::control | ui::KeyModifier::super))) {
    session_->commitText(typed);
    return true;
  }
  if (session_->keyDown(event.key(), modifiers)) return true;
  return NativeView::keyDown(event);
}

}  // namespace platform::shell
