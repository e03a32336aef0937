/*
 * Checks how a window's titlebar measurements travel from a hosted observer view to the views that
 * lay out around the window buttons. The modifier makes the bridge view, hosting it in a window
 * attaches the observer, and the observer configures the window, measures it and publishes to the
 * modifier's store. Later reactions to window changes go through a shared main queue, so a test
 * changes the window, runs the queue and then reads the metrics or the first responder. The last
 * two tests skip the observer and feed fixed metrics to the header bar and the sidebar.
 */
#include "TarnKit/Design/TarnUnifiedTitlebarWindowModifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/MainQueue.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/Toolbar.h"
#include "Platform/Shell/Window.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnInitialFocusSinkNSView.h"
#include "TarnKit/Design/TarnSidebarTitlebarClearanceModifier.h"
#include "TarnKit/Design/TarnUnifiedHeaderBarModifier.h"
#include "TarnKit/Design/TarnUnifiedTitlebar.h"
#include "TarnKit/Design/TarnWindowDragArea.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::shell::HostingView;
using platform::shell::NativeView;
using platform::shell::NativeViewKind;
using platform::shell::Window;

// What the observer measures in a window from makeWindow with its buttons visible. Later tests
// reuse the numbers: 82 is where the header content begins, and 46 plus a gap of 8 puts the
// sidebar's first row at 54.
const TarnUnifiedTitlebarMetrics kMeasured{82, 24, 32, 46, false};

class TarnUnifiedTitlebarWindowModifierTests : public ::testing::Test {
 protected:
  std::unique_ptr<Window> makeWindow() {
    auto window = std::make_unique<Window>();
    window->setFrame({{0, 0}, {800, 600}});
    auto hosting = std::make_unique<HostingView>(Text("Root"), measurer_);
    window->setContentView(std::move(hosting));
    return window;
  }
  HostingView& hosting(Window& window) { return static_cast<HostingView&>(*window.contentView()); }
  // Hosts the modifier's bridge in the window and returns the observer view.
  TarnTitlebarObserverNSView* host(Window& window) {
    return static_cast<TarnTitlebarObserverNSView*>(hosting(window).hostNativeView(
        TarnUnifiedTitlebarWindowModifier::bridgeIdentifier, modifier_->makeBridgeView()));
  }
  // Runs what is due at the manual clock's present time. No test moves that clock, so deferred
  // work happens at these calls.
  void runQueue() { queue_->runDue(); }

  platform::shell::Application app_;
  std::shared_ptr<FixedTextMeasurer> measurer_ = std::make_shared<FixedTextMeasurer>();
  // Members are built in declaration order: the queue needs the clock and the modifier needs the
  // queue, so these can't be swapped.
  std::shared_ptr<platform::shell::ManualShellClock> clock_ = std::make_shared<platform::shell::ManualShellClock>();
  std::shared_ptr<platform::shell::MainQueue> queue_ = std::make_shared<platform::shell::MainQueue>(clock_);
  std::shared_ptr<TarnUnifiedTitlebarWindowModifier> modifier_ =
      TarnUnifiedTitlebarWindowModifier::make(TarnUnifiedTitlebarMode::unifiedHeader, 16, 14, queue_);
};

TEST_F(TarnUnifiedTitlebarWindowModifierTests, BeforeMeasuringTheContentReadsTheDefaults) {
  EXPECT_EQ(modifier_->metrics(), (TarnUnifiedTitlebarMetrics{93, 26, 33, 37, false}));
  std::vector<TarnUnifiedTitlebarMetrics> seen;
  const View tree = modifier_->body([&seen](const TarnUnifiedTitlebarMetrics& metrics) {
    seen.push_back(metrics);
    return Text("content");
  });
  EXPECT_EQ(seen, std::vector<TarnUnifiedTitlebarMetrics>{TarnUnifiedTitlebarMetrics::unmeasured()});
  // Dark content over a zero-sized bridge that takes no hit.
  const LayoutNode laid = ViewLayout(*measurer_).layout(tree, {400, 300});
  const LayoutNode* bridge = ViewQuery::findIdentifier(laid, TarnUnifiedTitlebarWindowModifier::bridgeIdentifier);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(ViewQuery::findText(laid, "content")->environment.colorScheme, ViewEnvironment::ColorScheme::dark);
  const LayoutNode* frame = ViewQuery::find(
      laid, [](const LayoutNode& node) { return node.node->kind == ViewKind::frame && node.node->frame.width == 0.0; });
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->frame.size, (platform::Size{0, 0}));
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, EnteringAWindowConfiguresItAndPublishesItsMetricsOnce) {
  auto window = makeWindow();
  int rebuilt = 0;
  modifier_->store().onChange = [&rebuilt] { ++rebuilt; };
  TarnTitlebarObserverNSView* observer = host(*window);
  EXPECT_EQ(observer->observedWindow(), window.get());
  ASSERT_TRUE(window->toolbar());
  EXPECT_EQ(window->toolbar()->identifier(), "com.veyra.unifiedTitlebar");
  EXPECT_EQ(observer->observerCount(), 7u);
  EXPECT_EQ(modifier_->metrics(), kMeasured);
  // Already counted before the queue has run: hosting the bridge measures and publishes at once.
  EXPECT_EQ(modifier_->store().changeCount, 1);
  runQueue();
  EXPECT_EQ(rebuilt, 1);

  // A resize that leaves the buttons in place measures again but reports nothing.
  window->setFrame({{0, 0}, {1000, 700}});
  runQueue();
  EXPECT_EQ(modifier_->store().changeCount, 1);

  window->toggleFullScreen();
  runQueue();
  // Full screen drops the leading clearance from 82 to 16, the same number the fixture passes to
  // make, and the third value to 0.
  EXPECT_EQ(modifier_->metrics(), (TarnUnifiedTitlebarMetrics{16, 26, 0, 16, true}));
  window->toggleFullScreen();
  runQueue();
  EXPECT_EQ(modifier_->metrics(), kMeasured);
  // One change for entering the window, one for full screen on and one for off; the resize added
  // none.
  EXPECT_EQ(modifier_->store().changeCount, 3);

  // A bridge update in the same window re-measures and keeps the window's configuration.
  window->setToolbar(nullptr);
  modifier_->setMode(TarnUnifiedTitlebarMode::fullHeightSidebar);
  modifier_->updateBridgeView(*observer);
  EXPECT_EQ(observer->mode, TarnUnifiedTitlebarMode::fullHeightSidebar);
  // The toolbar was taken away before the update, so a second configuration would have put one
  // back.
  EXPECT_EQ(window->toolbar(), nullptr);
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, ASpuriousFocusOnAControlGoesToTheSinkButATextFieldKeepsIt) {
  struct Row {
    std::optional<NativeViewKind> firstResponder;
    bool movesToSink;
  };
  // The last row is a window in which nobody was given focus; the sink takes it then too.
  const std::vector<Row> rows{{NativeViewKind::textField, false},
                              {NativeViewKind::textView, false},
                              {NativeViewKind::button, true},
                              {std::nullopt, true}};
  for (const Row& row : rows) {
    auto window = makeWindow();
    NativeView* control = nullptr;
    if (row.firstResponder) {
      control = window->contentView()->addSubview(std::make_unique<NativeView>(*row.firstResponder));
      window->makeFirstResponder(control);
    }
    // The window is key before the observer arrives, so no become-key notification is left to
    // start the work; entering the window has to schedule it.
    window->makeKeyAndOrderFront();
    TarnTitlebarObserverNSView* observer = host(*window);
    EXPECT_FALSE(observer->hasClearedInitialFocus());
    runQueue();
    EXPECT_TRUE(observer->hasClearedInitialFocus());
    // Calling the installer again hands back the sink already in the window, which makes it usable
    // for comparison. The cast gives both branches of the conditional one pointer type.
    platform::shell::Responder* expected =
        row.movesToSink ? static_cast<platform::shell::Responder*>(tarnInstallInitialFocusSinkIfNeeded(*window))
                        : control;
    EXPECT_EQ(window->firstResponder(), expected);
  }
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, AWindowThatIsNotKeyYetIsHandledWhenItBecomesKeyAndAgainAfterAClose) {
  auto window = makeWindow();
  NativeView* button = window->contentView()->addSubview(std::make_unique<NativeView>(NativeViewKind::button));
  window->makeFirstResponder(button);
  TarnTitlebarObserverNSView* observer = host(*window);
  runQueue();
  EXPECT_FALSE(observer->hasClearedInitialFocus());
  EXPECT_EQ(window->firstResponder(), button);

  window->makeKeyAndOrderFront();
  EXPECT_EQ(window->firstResponder(), button);  // not before the next turn of the queue
  runQueue();
  auto* sink = tarnInstallInitialFocusSinkIfNeeded(*window);
  EXPECT_EQ(window->firstResponder(), sink);

  // Once per showing: a focus placed later stays until the window closes and is shown again.
  window->makeFirstResponder(button);
  // The window was not closed in between, so the initial focus still counts as handled and the
  // button keeps it.
  window->makeKeyWindow();
  runQueue();
  EXPECT_EQ(window->firstResponder(), button);
  // Closing lowers the flag, which arms the next showing; the reset is looked at after the queue
  // has run.
  window->close();
  runQueue();
  EXPECT_FALSE(observer->hasClearedInitialFocus());
  window->makeKeyAndOrderFront();
  runQueue();
  EXPECT_EQ(window->firstResponder(), sink);
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, MovingTheRootToAnotherWindowMovesTheObservers) {
  auto first = makeWindow();
  auto second = makeWindow();
  // Hiding a button makes the two windows measure differently, 62 here against 82 in the first, so
  // the later check proves which window was read.
  second->standardWindowButton(Window::StandardButton::zoom)->setHidden(true);
  TarnTitlebarObserverNSView* observer = host(*first);
  EXPECT_EQ(modifier_->metrics(), kMeasured);
  // Removing the view hands its ownership to the caller. Holding it in taken keeps the observer
  // pointer valid while the view belongs to no window.
  std::unique_ptr<NativeView> taken = observer->removeFromSuperview();
  EXPECT_EQ(observer->observedWindow(), nullptr);
  EXPECT_EQ(observer->observerCount(), 0u);
  hosting(*second).addSubview(std::move(taken));
  EXPECT_EQ(observer->observedWindow(), second.get());
  EXPECT_EQ(observer->observerCount(), 7u);
  ASSERT_TRUE(second->toolbar());
  EXPECT_EQ(modifier_->metrics().leadingClearance, 62);
  // Clears work left from the move before the count is taken, so it can't be mistaken for a
  // reaction to the first window.
  runQueue();

  // The old window's changes reach nobody.
  const int changes = modifier_->store().changeCount;
  first->toggleFullScreen();
  runQueue();
  EXPECT_EQ(modifier_->store().changeCount, changes);
  second->toggleFullScreen();
  runQueue();
  EXPECT_TRUE(modifier_->metrics().isFullScreen);
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, ReactionsDoNothingOnceTheObserverIsGone) {
  // The notification center is shared by the whole process, so the test compares with the count
  // found at the start instead of expecting zero.
  auto& center = platform::NotificationCenter::defaultCenter();
  const std::size_t before = center.observerCount(Window::didResizeNotification);
  auto window = makeWindow();
  host(*window);
  EXPECT_EQ(center.observerCount(Window::didResizeNotification), before + 1);
  // The resize leaves a reaction in the queue, and dropping the content view destroys the observer
  // before that reaction runs. The pending count below confirms that something is really left to
  // run.
  window->setFrame({{0, 0}, {900, 650}});
  window->setContentView(nullptr);  // the hosting view and the observer go
  EXPECT_EQ(center.observerCount(Window::didResizeNotification), before);
  EXPECT_GT(queue_->pendingCount(), 0u);
  runQueue();
  window->toggleFullScreen();
  runQueue();
  EXPECT_EQ(modifier_->metrics(), kMeasured);
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, AnObserverOutsideItsWindowForgetsTheWindowWhenItIsDestroyed) {
  // Lives on the stack in no view tree, so attach is called by hand. Declared before the windows,
  // it outlives them and meets their destruction while attached.
  TarnTitlebarObserverNSView observer(queue_);
  int reports = 0;
  observer.onMetricsChange = [&reports](const TarnUnifiedTitlebarMetrics&) { ++reports; };
  auto window = makeWindow();
  observer.attach(window.get());
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(observer.observerCount(), 7u);
  // Queues a reaction that is still waiting when the window dies. The observer has to drop its
  // window pointer by then, or the queue's turn would reach a destroyed object.
  window->setFrame({{0, 0}, {900, 650}});
  window.reset();
  EXPECT_EQ(observer.observedWindow(), nullptr);
  runQueue();
  observer.reportCurrentMetrics();
  observer.clearSpuriousInitialFocusIfNeeded();
  EXPECT_EQ(reports, 1);
  // The stale registrations go at the next attach.
  auto other = makeWindow();
  observer.attach(other.get());
  // Seven, not fourteen: the registrations for the dead window are replaced, not added to.
  EXPECT_EQ(observer.observerCount(), 7u);
  EXPECT_EQ(observer.observedWindow(), other.get());
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, TheHeaderBarKeepsClearOfTheButtonsAndItsEmptyPartsDragTheWindow) {
  // The huge maximum width lets the title fill the room it is given, so its edges show the bar's
  // insets: 82 on the left and 800 - 12 = 788 on the right.
  const View bar = tarnUnifiedHeaderBar(Text("Title").maxWidth(1e9, Alignment::leading()).identifier("headerContent"),
                                        kMeasured, 52, 12, 8, platform::GraphicsColor::rgb(0, 0, 0, 0.2));
  const LayoutNode laid = ViewLayout(*measurer_).layout(VStack({bar, Spacer()}, 0), {800, 400});
  const LayoutNode* content = ViewQuery::findIdentifier(laid, "headerContent");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->frame.minX(), 82);
  EXPECT_EQ(content->frame.maxX(), 800 - 12);
  const LayoutNode* drag = ViewQuery::findIdentifier(laid, TarnWindowDragArea::defaultIdentifier);
  ASSERT_NE(drag, nullptr);
  EXPECT_GE(drag->frame.height(), 52);
  EXPECT_EQ(drag->frame.width(), 800);

  // Hosted in a window, a double click on an empty part zooms it (no preference set).
  auto defaults = platform::UserDefaults::inMemory();
  // The in-memory store keeps the user's own double-click preference from deciding the result. The
  // previous store goes back at the end, because the standard one is shared with other tests.
  const auto previous = platform::UserDefaults::replaceStandard(defaults);
  auto window = std::make_unique<Window>();
  window->setFrame({{0, 0}, {800, 400}});
  auto* view = static_cast<HostingView*>(
      window->setContentView(std::make_unique<HostingView>(VStack({bar, Spacer()}, 0), measurer_)));
  view->hostNativeView(TarnWindowDragArea::defaultIdentifier, TarnWindowDragArea::makeNSView());
  view->layout();
  window->makeKeyAndOrderFront();
  platform::shell::MouseEventParameters click;
  click.clickCount = 2;
  // Left of the content, inside the bar (the content area of this titled window is 372 points high).
  click.locationInWindow = {40, 350};
  click.windowNumber = window->windowNumber();
  // The click's y counts from the bottom: 372 - 350 = 22 points below the top, inside the 52-point
  // bar, and its x of 40 is left of the content's edge at 82.
  window->sendEvent(*platform::shell::Event::mouseEvent(click));
  EXPECT_TRUE(window->isZoomed());
  platform::UserDefaults::replaceStandard(previous);
}

TEST_F(TarnUnifiedTitlebarWindowModifierTests, TheSidebarStartsBelowTheButtons) {
  const View sidebar = tarnSidebarTitlebarClearance(Text("Row").identifier("firstRow"), kMeasured, 8);
  const LayoutNode laid =
      ViewLayout(*measurer_).layout(VStack({sidebar, Spacer()}, 0, HorizontalAlignment::leading), {200, 400});
  // The fourth measured value plus the gap passed in: 46 + 8 = 54.
  EXPECT_EQ(ViewQuery::findIdentifier(laid, "firstRow")->frame.minY(), 54);
  const LayoutNode unmeasured =
      ViewLayout(*measurer_)
          .layout(VStack({tarnSidebarTitlebarClearance(Text("Row").identifier("firstRow"),
                                                       TarnUnifiedTitlebarMetrics::unmeasured()),
                          Spacer()},
                         0),
                  {200, 400});
  // With no gap argument nothing is added, so the row starts at the default 37 itself.
  EXPECT_EQ(ViewQuery::findIdentifier(unmeasured, "firstRow")->frame.minY(), 37);
}

}  // namespace
}  // namespace tarn
