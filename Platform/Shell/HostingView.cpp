#include "Platform/Shell/HostingView.h"

#include <limits>

#include "Platform/Shell/Event.h"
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
  // The tree's controls take the first click exactly when their hosting view does.
  bool acceptsFirstMouse(const Event* event) const override { return host_.acceptsFirstMouse(event); }

 private:
  HostingView& host_;
};

HostingView::HostingView(ui::View rootView, std::shared_ptr<ui::TextMeasurer> measurer)
    : NativeView(NativeViewKind::hosting), measurer_(std::move(measurer)), rootView_(std::move(rootView)) {}

HostingView::~HostingView() = default;

void HostingView::setRootView(ui::View rootView) {
  rootView_ = std::move(rootView);
  laidOutSize_.reset();
}

NativeView* HostingView::hostNativeView(const std::string& identifier, std::unique_ptr<NativeView> view) {
  NativeView* added = addSubview(std::move(view));
  hosted_[identifier] = added;
  laidOutSize_.reset();
  return added;
}

NativeView* HostingView::hostedView(const std::string& identifier) const {
  const auto found = hosted_.find(identifier);
  return found == hosted_.end() ? nullptr : found->second;
}

ui::View HostingView::nativeViewSlot(const std::string& identifier) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  return ui::View().flexibleFrame(0, std::nullopt, inf, 0, std::nullopt, inf).contentShape({}).identifier(identifier);
}

const ui::LayoutNode& HostingView::layout() {
  const Size size = bounds().size;
  if (!layout_ || laidOutSize_ != size) {
    interaction_.reset();
    layout_ = std::make_unique<ui::LayoutNode>(ui::ViewLayout(*measurer_).layout(rootView_, size));
    interaction_ = std::make_unique<ui::ViewInteraction>(*layout_);
    laidOutSize_ = size;
    for (const auto& [identifier, view] : hosted_) {
      const ui::LayoutNode* slot = ui::ViewQuery::findIdentifier(*layout_, identifier);
      view->setHidden(slot == nullptr);
      if (!slot) continue;
      // The tree's frames run down from the top; the native frame runs up from the bottom.
      const Rect& f = slot->frame;
      view->setFrame({f.minX(), size.height - f.maxY(), f.width(), f.height()});
    }
  }
  return *layout_;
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
  if (!(point.x >= f.minX() && point.x < f.maxX() && point.y >= f.minY() && point.y < f.maxY())) return nullptr;
  layout();
  const Point local{point.x - f.minX(), point.y - f.minY()};
  const std::vector<const ui::LayoutNode*> path = interaction_->hitPath(treePoint(local));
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
  interaction_->pointerDown(treePoint(convertFromWindow(event.locationInWindow())));
}

void HostingView::mouseDragged(const Event&) {}

void HostingView::mouseUp(const Event& event) {
  layout();
  if (interaction_->pointerUp(treePoint(convertFromWindow(event.locationInWindow())))) ++firedButtons_;
}

}  // namespace platform::shell
