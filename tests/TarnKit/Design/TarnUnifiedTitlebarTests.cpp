/*
 * Checks how a window gets its unified title bar, how it is dragged by its content, and how small
 * it may become. The measuring rule is tried first with plain numbers and then on the buttons of
 * real window objects. Configuring a window sets its chrome, its toolbar and a focus sink, and
 * repeating it must not pile these up. The standard defaults, the window host and the screen list
 * are shared by the whole process, so the tests that replace them keep the earlier value and put
 * it back.
 */
#include "TarnKit/Design/TarnUnifiedTitlebar.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/ScreenList.h"
#include "Platform/Shell/Toolbar.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowHost.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "TarnKit/Design/TarnDesktopWindowSizing.h"
#include "TarnKit/Design/TarnInitialFocusSinkNSView.h"
#include "TarnKit/Design/TarnWindowDragArea.h"
#include "TarnKit/Design/TarnWindowDragNSView.h"

namespace tarn {
namespace {

using platform::Rect;
using platform::Size;
using platform::shell::Event;
using platform::shell::EventType;
using platform::shell::NativeView;
using platform::shell::Toolbar;
using platform::shell::Window;
namespace WindowStyle = platform::shell::WindowStyle;

constexpr platform::shell::WindowStyleMask kDocumentStyle =
    WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable | WindowStyle::resizable;

// A document window whose frame has the size.
std::unique_ptr<Window> makeWindow(Size frame = {800, 600}) {
  auto window = std::make_unique<Window>(Rect{}, kDocumentStyle, platform::shell::WindowBacking::buffered, false);
  window->setFrame({{0, 0}, frame});
  // The helpers and tests below reach through the content view without checking it, so every
  // window made here has one.
  window->setContentView(std::make_unique<NativeView>());
  return window;
}

// Looks only at the direct children of the content view, which must exist; that is where the sink
// is installed.
std::size_t sinkCount(const Window& window) {
  std::size_t count = 0;
  for (const auto& view : window.contentView()->subviews())
    if (dynamic_cast<TarnInitialFocusSinkNSView*>(view.get())) ++count;
  return count;
}

Event key(const std::string& name) {
  return *Event::keyEvent(EventType::keyDown, name, platform::shell::EventModifier::none, 0, 1);
}

// Leaves everything but the click count at its default, since the count alone tells a double-click
// from a drag.
Event click(int count) {
  platform::shell::MouseEventParameters parameters;
  parameters.clickCount = count;
  return *Event::mouseEvent(parameters);
}

// The buttons' right edge plus the gap gives the leading clearance, 68 + 14 = 82, and their bottom
// plus the sidebar gap gives the sidebar's start, 32 + 14 = 46. Both sums are rounded up: 68.2 +
// 14 gives 83.
TEST(TarnUnifiedTitlebarMetricsTests, TheRuleFallsBackForMissingValuesAndRoundsUp) {
  struct Row {
    double maxX, center, bottom;
    bool fullScreen;
    TarnUnifiedTitlebarMetrics expected;
  };
  // Zero and negative inputs count as not measured and give 93, 26 and 23, with 23 + 14 = 37 for
  // the sidebar. A bottom of 32.5 is kept as it is and only the sum is rounded, 46.5 to 47. In
  // full screen the buttons' values are passed over and the margin of 16 is used.
  const std::vector<Row> rows{
      {68, 24, 32, false, {82, 24, 32, 46, false}},     {68.2, 24, 32, false, {83, 24, 32, 46, false}},
      {0, 0, 0, false, {93, 26, 23, 37, false}},        {-5, -1, -1, false, {93, 26, 23, 37, false}},
      {68, 24, 32.5, false, {82, 24, 32.5, 47, false}}, {68, 24, 32, true, {16, 26, 0, 16, true}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TarnUnifiedTitlebarMetrics::calculate(row.maxX, row.center, row.bottom, row.fullScreen, 16, 14, 14),
              row.expected)
        << row.maxX << " " << row.bottom;
  }
  EXPECT_EQ(TarnUnifiedTitlebarMetrics::standardHeight, 52);
  EXPECT_EQ(TarnUnifiedTitlebarMetrics::fallbackLeadingClearance, 93);
  EXPECT_EQ(TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin, 16);
  EXPECT_EQ(TarnUnifiedTitlebarMetrics::trafficLightGap, 14);
  EXPECT_EQ(TarnUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap, 14);
  EXPECT_EQ(TarnUnifiedTitlebarMetrics::unmeasured(), (TarnUnifiedTitlebarMetrics{93, 26, 33, 37, false}));
}

// Frames count y from the bottom of the window and the metrics count from its top. The button's
// middle, (568 + 584) / 2 = 576, is therefore 600 - 576 = 24 down, and its lower edge is 600 - 568
// = 32 down.
TEST(TarnUnifiedTitlebarMetricsTests, MeasuringReadsTheVisibleButtonsInWindowCoordinates) {
  auto window = makeWindow({800, 600});
  // The frame view's buttons: 14 x 16 from y 568 to 584 in a 600-point frame, the zoom button ending at x 68.
  EXPECT_EQ(window->standardWindowButton(Window::StandardButton::zoom)->frame(), (Rect{54, 568, 14, 16}));
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 16, 14), (TarnUnifiedTitlebarMetrics{82, 24, 32, 46, false}));
  // The sidebar gap is always the standard one, whatever the button gap.
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 16, 30), (TarnUnifiedTitlebarMetrics{98, 24, 32, 46, false}));

  // Resizing keeps the buttons at the top-left corner, so nothing changes.
  window->setFrame({{10, 10}, {900, 700}});
  // In the taller window the buttons moved up along with the top edge, so the distances measured
  // from there are the same.
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 16, 14), (TarnUnifiedTitlebarMetrics{82, 24, 32, 46, false}));

  // A hidden zoom button leaves the miniaturise button's edge; all hidden give the fallbacks.
  window->standardWindowButton(Window::StandardButton::zoom)->setHidden(true);
  // The rightmost button still visible decides: the miniaturise button ends at 48, and 48 + 14 =
  // 62.
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 16, 14).leadingClearance, 62);
  window->standardWindowButton(Window::StandardButton::close)->setHidden(true);
  window->standardWindowButton(Window::StandardButton::miniaturize)->setHidden(true);
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 16, 14), (TarnUnifiedTitlebarMetrics{93, 26, 23, 37, false}));

  // A zero-sized button does not count.
  auto flat = makeWindow();
  // Only the width is zero here and the height stays 16, so one missing dimension is enough to
  // leave a button out.
  for (auto kind : {Window::StandardButton::close, Window::StandardButton::miniaturize, Window::StandardButton::zoom})
    flat->standardWindowButton(kind)->setFrame({10, 10, 0, 16});
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*flat, 16, 14), (TarnUnifiedTitlebarMetrics{93, 26, 23, 37, false}));

  // A borderless window has no buttons.
  Window borderless(Rect{0, 0, 300, 200}, WindowStyle::borderless, platform::shell::WindowBacking::buffered, false);
  // A borderless window returns null for its buttons, so measuring has to cope with null as well
  // as with hidden ones.
  EXPECT_EQ(borderless.standardWindowButton(Window::StandardButton::close), nullptr);
  EXPECT_EQ(tarnMeasureTitlebarMetrics(borderless, 16, 14), (TarnUnifiedTitlebarMetrics{93, 26, 23, 37, false}));
}

TEST(TarnUnifiedTitlebarMetricsTests, AFullScreenWindowReadsNoButton) {
  auto window = makeWindow();
  window->toggleFullScreen();
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 16, 14), (TarnUnifiedTitlebarMetrics{16, 26, 0, 16, true}));
  // Both the leading clearance and the sidebar's start follow the margin passed in, 24 here in
  // place of 16.
  EXPECT_EQ(tarnMeasureTitlebarMetrics(*window, 24, 14), (TarnUnifiedTitlebarMetrics{24, 26, 0, 24, true}));
  window->toggleFullScreen();
  EXPECT_FALSE(tarnMeasureTitlebarMetrics(*window, 16, 14).isFullScreen);
}

TEST(TarnUnifiedTitlebarConfigurationTests, AHeaderWindowGetsTheChromeAndOneToolbarAndSinkHoweverOftenConfigured) {
  auto window = makeWindow();
  // Kept so that the check below proves the one flag was added and the flags already set were not
  // lost.
  const auto before = window->styleMask();
  tarnConfigureUnifiedTitlebar(*window, TarnUnifiedTitlebarMode::unifiedHeader);
  EXPECT_EQ(window->styleMask(), before | WindowStyle::fullSizeContentView);
  EXPECT_EQ(window->titleVisibility(), Window::TitleVisibility::hidden);
  EXPECT_TRUE(window->titlebarAppearsTransparent());
  EXPECT_EQ(window->titlebarSeparatorStyle(), Window::TitlebarSeparatorStyle::none);
  EXPECT_EQ(window->appearanceName(), std::optional<std::string>("NSAppearanceNameDarkAqua"));
  const std::shared_ptr<Toolbar> toolbar = window->toolbar();
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->identifier(), "com.veyra.unifiedTitlebar");
  EXPECT_FALSE(toolbar->allowsUserCustomization());
  EXPECT_FALSE(toolbar->autosavesConfiguration());
  EXPECT_EQ(toolbar->displayMode(), Toolbar::DisplayMode::iconOnly);
  EXPECT_EQ(window->toolbarStyle(), Window::ToolbarStyle::unified);
  EXPECT_EQ(sinkCount(*window), 1u);
  // The sink is put behind the other children of the content view, and it takes the initial focus
  // because nothing else had claimed it.
  EXPECT_EQ(window->initialFirstResponder(), window->contentView()->subviews().back().get());

  // Disturbs the style on purpose: the second call must set it right again while keeping the very
  // same toolbar object and the one sink.
  window->setToolbarStyle(Window::ToolbarStyle::unifiedCompact);
  tarnConfigureUnifiedTitlebar(*window, TarnUnifiedTitlebarMode::unifiedHeader);
  EXPECT_EQ(window->toolbar(), toolbar);
  EXPECT_EQ(window->toolbarStyle(), Window::ToolbarStyle::unified);
  EXPECT_EQ(sinkCount(*window), 1u);
}

// The sidebar mode wants no toolbar from the kit but leaves the application's own alone, while the
// header mode puts the kit's toolbar in place of whichever is there. The steps run through one
// window in that order, each starting from the state the last one left.
TEST(TarnUnifiedTitlebarConfigurationTests, TheModesTreatTheKitsAndTheApplicationsToolbarsApart) {
  auto window = makeWindow();
  auto appToolbar = std::make_shared<Toolbar>("com.example.main");
  window->setToolbar(appToolbar);
  tarnConfigureUnifiedTitlebar(*window, TarnUnifiedTitlebarMode::fullHeightSidebar);
  EXPECT_EQ(window->toolbar(), appToolbar);
  EXPECT_EQ(window->toolbarStyle(), Window::ToolbarStyle::automatic);

  // Here the application's toolbar is replaced; a caller who still needs it has to keep its own
  // reference, as appToolbar does.
  tarnConfigureUnifiedTitlebar(*window, TarnUnifiedTitlebarMode::unifiedHeader);
  ASSERT_TRUE(window->toolbar());
  EXPECT_EQ(window->toolbar()->identifier(), "com.veyra.unifiedTitlebar");

  // A style different from the one the header mode sets, so that the sidebar mode can be seen to
  // drop the toolbar without touching the style.
  window->setToolbarStyle(Window::ToolbarStyle::expanded);
  tarnConfigureUnifiedTitlebar(*window, TarnUnifiedTitlebarMode::fullHeightSidebar);
  EXPECT_EQ(window->toolbar(), nullptr);
  EXPECT_EQ(window->toolbarStyle(), Window::ToolbarStyle::expanded);
}

TEST(TarnUnifiedTitlebarConfigurationTests, AnExplicitAppearanceStaysAndAWindowWithoutContentIsStillStyled) {
  auto light = makeWindow();
  // Set before configuring: the dark appearance is only filled in where the window names none.
  light->setAppearanceName(std::string("NSAppearanceNameAqua"));
  tarnConfigureUnifiedTitlebar(*light, TarnUnifiedTitlebarMode::unifiedHeader);
  EXPECT_EQ(light->appearanceName(), std::optional<std::string>("NSAppearanceNameAqua"));

  // Never given a content view, so there is no place for the sink. Installing it returns null, and
  // configuring still goes through with the style and the toolbar.
  Window bare(Rect{0, 0, 400, 300}, kDocumentStyle, platform::shell::WindowBacking::buffered, false);
  tarnConfigureUnifiedTitlebar(bare, TarnUnifiedTitlebarMode::unifiedHeader);
  EXPECT_NE(bare.styleMask() & WindowStyle::fullSizeContentView, 0u);
  EXPECT_TRUE(bare.toolbar());
  EXPECT_EQ(tarnInstallInitialFocusSinkIfNeeded(bare), nullptr);
}

TEST(TarnUnifiedTitlebarConfigurationTests, AHostingViewLosesItsSafeAreaAndSizing) {
  auto window = makeWindow();
  auto hosting = std::make_unique<platform::shell::HostingView>(platform::ui::Text("Root"),
                                                                std::make_shared<platform::ui::FixedTextMeasurer>());
  // Both must start out non-zero, or the zeros below would prove nothing.
  EXPECT_NE(hosting->safeAreaRegions(), 0u);
  EXPECT_NE(hosting->sizingOptions(), 0u);
  // The hosting view is passed as a plain pointer and stays owned by the test; it need not be the
  // window's content to be changed.
  tarnConfigureUnifiedTitlebar(*window, TarnUnifiedTitlebarMode::unifiedHeader, hosting.get());
  EXPECT_EQ(hosting->safeAreaRegions(), 0u);
  EXPECT_EQ(hosting->sizingOptions(), 0u);
}

// The sink takes the initial focus only when no other view has it, so a choice made by the
// application wins. Installing looks for a sink already there before it adds one, which makes
// repeated calls harmless.
TEST(TarnInitialFocusSinkTests, AnExistingInitialFirstResponderStaysAndAnExistingSinkIsReused) {
  auto window = makeWindow();
  NativeView* button =
      window->contentView()->addSubview(std::make_unique<NativeView>(platform::shell::NativeViewKind::button));
  window->setInitialFirstResponder(button);
  TarnInitialFocusSinkNSView* sink = tarnInstallInitialFocusSinkIfNeeded(*window);
  ASSERT_NE(sink, nullptr);
  // The sink was added, but the focus chosen earlier stays with the button.
  EXPECT_EQ(window->initialFirstResponder(), button);
  EXPECT_EQ(window->contentView()->subviews().back().get(), sink);
  EXPECT_EQ(tarnInstallInitialFocusSinkIfNeeded(*window), sink);
  EXPECT_EQ(sinkCount(*window), 1u);

  // A sink found while the window has no initial first responder becomes it.
  window->setInitialFirstResponder(nullptr);
  EXPECT_EQ(tarnInstallInitialFocusSinkIfNeeded(*window), sink);
  EXPECT_EQ(window->initialFirstResponder(), sink);
}

// The sink can hold the focus, yet it must not get in the user's way: it draws no ring, is no stop
// for the Tab key and is never hit by a click.
TEST(TarnInitialFocusSinkTests, TabHandsTheFocusToTheContentAndOtherKeysGoUpTheChain) {
  auto window = makeWindow();
  TarnInitialFocusSinkNSView* sink = tarnInstallInitialFocusSinkIfNeeded(*window);
  EXPECT_TRUE(sink->acceptsFirstResponder());
  EXPECT_FALSE(sink->canBecomeKeyView());
  // Asks for a ring to show that the setter has no effect.
  sink->setFocusRingType(TarnInitialFocusSinkNSView::FocusRingType::exterior);
  EXPECT_EQ(sink->focusRingType(), TarnInitialFocusSinkNSView::FocusRingType::none);
  EXPECT_EQ(sink->hitTest({0, 0}), nullptr);

  // Stands at the end of the responder chain and reports each key as handled, so keyDown returning
  // true for "a" means the key got this far.
  struct KeyRecorder : platform::shell::Responder {
    std::vector<std::string> keys;
    bool keyDown(const Event& event) override {
      keys.push_back(event.key());
      return true;
    }
  } recorder;
  // Makes the chain run from the sink through the content view to the recorder.
  window->contentView()->setNextResponder(&recorder);
  window->makeFirstResponder(sink);
  EXPECT_TRUE(sink->keyDown(key("a")));
  EXPECT_EQ(recorder.keys, std::vector<std::string>{"a"});
  EXPECT_EQ(window->firstResponder(), sink);
  // Tab is used up by the sink: the focus moves to the content view and the recorder sees nothing
  // new.
  EXPECT_TRUE(sink->keyDown(key("tab")));
  EXPECT_EQ(window->firstResponder(), window->contentView());
  EXPECT_EQ(recorder.keys, std::vector<std::string>{"a"});

  // Without a window Tab is still taken and changes nothing.
  TarnInitialFocusSinkNSView loose;
  EXPECT_TRUE(loose.keyDown(key("tab")));
}

// Swaps the standard defaults for a set held in memory, so that the preference read on a
// double-click is the test's and not that of the user running it.
class TarnWindowDragTests : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::UserDefaults::replaceStandard(defaults_); }
  // The standard defaults are shared by the whole process; without this, later tests would read
  // this fixture's values.
  void TearDown() override { platform::UserDefaults::replaceStandard(previous_); }
  // The user's double-click preference, or none set.
  void prefer(const std::optional<std::string>& preference) {
    if (preference) {
      defaults_->set("AppleActionOnDoubleClick", platform::PlistValue(*preference));
    } else {
      // The key is removed rather than set to an empty text, since only a missing preference lets
      // the desktop's setting count.
      defaults_->remove("AppleActionOnDoubleClick");
    }
  }
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  std::shared_ptr<platform::UserDefaults> previous_;
};

TEST_F(TarnWindowDragTests, TheDoubleClickFollowsThePreferenceExactlyAndOtherClicksDrag) {
  // Where the user set nothing, the desktop's own title-bar setting stands in.
  struct Desktop final : platform::shell::WindowHost {
    std::optional<std::string> action;
    std::optional<std::string> titlebarDoubleClickAction() const override { return action; }
  } desktop;
  // Installing returns the host that was there before. It has to go back before desktop leaves its
  // scope, or the process would keep a pointer to a dead object.
  platform::shell::WindowHost* earlier = platform::shell::WindowHost::install(&desktop);
  struct Row {
    std::optional<std::string> preference;
    bool zooms, miniaturises;
    std::optional<std::string> desktop = std::nullopt;
  };
  // The user's preference is looked at first, then the desktop's, and with neither the window
  // zooms. The match is exact: "minimize" in lower case is as unknown as "Fill", and unknown names
  // zoom. In the last row "Maximize" wins over the desktop's "Minimize".
  const std::vector<Row> rows{
      {std::nullopt, true, false},
      {"Maximize", true, false},
      {"Minimize", false, true},
      {"minimize", true, false},
      {"None", false, false},
      {"Fill", true, false},
      {std::nullopt, false, true, "Minimize"},
      {std::nullopt, false, false, "None"},
      {"Maximize", true, false, "Minimize"},
  };
  for (const Row& row : rows) {
    prefer(row.preference);
    desktop.action = row.desktop;
    // A new window for each row, because a window already zoomed or miniaturised would carry its
    // state into the next check.
    auto window = makeWindow();
    window->orderFront();
    NativeView* drag = window->contentView()->addSubview(TarnWindowDragArea::makeNSView());
    drag->mouseDown(click(2));
    EXPECT_EQ(window->isZoomed(), row.zooms) << row.preference.value_or("(unset)") << row.desktop.value_or("");
    EXPECT_EQ(window->isMiniaturized(), row.miniaturises) << row.preference.value_or("(unset)");
    // A double-click must not also start a drag, even where the preference is "None" and nothing
    // else happens.
    EXPECT_EQ(window->dragCount(), 0);
  }
  platform::shell::WindowHost::install(earlier);
  auto window = makeWindow();
  NativeView* drag = window->contentView()->addSubview(TarnWindowDragArea::makeNSView());
  EXPECT_TRUE(drag->mouseDownCanMoveWindow());
  EXPECT_TRUE(drag->acceptsFirstMouse(nullptr));
  drag->mouseDown(click(1));
  // Three clicks count as a drag and not as another double-click. The preference is still
  // "Maximize" from the last row, so treating them as a double-click would have zoomed the window.
  drag->mouseDown(click(3));
  EXPECT_EQ(window->dragCount(), 2);
  EXPECT_FALSE(window->isZoomed());

  // Without a window nothing happens.
  TarnWindowDragNSView loose;
  // The view belongs to no window here, so the double-click has nothing to act on and must simply
  // return.
  loose.mouseDown(click(2));
}

// The area and its body carry the same identifier, which names the slot; makeNSView supplies the
// native view that goes into it.
TEST(TarnWindowDragAreaTests, TheAreaIsASlotForTheDragView) {
  const TarnWindowDragArea area;
  EXPECT_EQ(area.identifier(), "tarn.windowDragArea");
  EXPECT_EQ(area.body()->identifier, "tarn.windowDragArea");
  EXPECT_NE(dynamic_cast<TarnWindowDragNSView*>(TarnWindowDragArea::makeNSView().get()), nullptr);
}

TEST(TarnDesktopWindowSizingTests, ThePreferredMinimumIsCappedByTheScreenButTheCapHasAFloor) {
  struct Row {
    double screenWidth, screenHeight;
    Size expected;
  };
  // The cap is the screen less 24 across and 40 down, rounded down: 1024.7 gives 1000 and 640.9
  // gives 600. It never falls below 880 by 520, so on a screen of 800 by 500 the minimum is larger
  // than the screen itself.
  const std::vector<Row> rows{
      {1440, 900, {1200, 800}}, {1024, 640, {1000, 600}}, {800, 500, {880, 520}}, {1024.7, 640.9, {1000, 600}}};
  for (const Row& row : rows) {
    EXPECT_EQ(TarnDesktopWindowSizing::resolveMinimumSize(1200, 800, row.screenWidth, row.screenHeight), row.expected)
        << row.screenWidth;
  }
  // A small preference is kept as it is.
  EXPECT_EQ(TarnDesktopWindowSizing::resolveMinimumSize(600, 400, 800, 500), (Size{600, 400}));
}

TEST(TarnDesktopWindowSizingTests, TheWindowTakesItsScreenThenTheMainScreenThenTheFallbackArea) {
  const auto screens = platform::shell::ScreenList::application();
  // Kept for the end of the test, since the list of screens is shared by the whole application.
  const auto saved = screens->screens();
  const auto savedMain = screens->mainScreen();
  screens->setScreens({}, std::nullopt);

  auto window = makeWindow({500, 400});
  // With no screen at all the fallback area is large enough for the full preference. The false
  // leaves the frame alone, so the window stays smaller than its new minimum.
  EXPECT_EQ(tarnApplyDesktopMinimumSize(*window, 1200, 800, false), (Size{1200, 800}));
  EXPECT_EQ(window->minSize(), (Size{1200, 800}));
  EXPECT_EQ(window->frame().size, (Size{500, 400}));

  // The second rectangle is the usable part, and that is the one that counts: 640 - 40 = 600,
  // where the full height of 700 would have given 660.
  const platform::shell::Screen small{{0, 0, 1024, 700}, {0, 0, 1024, 640}};
  screens->setScreens({small}, 0);
  // With true the frame is also enlarged to the minimum, from 500 by 400 to 1000 by 600.
  EXPECT_EQ(tarnApplyDesktopMinimumSize(*window, 1200, 800, true), (Size{1000, 600}));
  EXPECT_EQ(window->frame(), (Rect{0, 0, 1000, 600}));

  // The window's own screen now goes before the main one, which is still the larger screen set
  // above.
  window->setScreen(platform::shell::Screen{{0, 0, 800, 560}, {0, 0, 800, 500}});
  window->setFrame({{30, 40}, {2000, 300}});
  EXPECT_EQ(tarnApplyDesktopMinimumSize(*window, 1200, 800, true), (Size{880, 520}));
  // Each dimension is only ever raised: the width of 2000 stays, the height grows from 300 to 520,
  // and the origin does not move.
  EXPECT_EQ(window->frame(), (Rect{30, 40, 2000, 520}));

  // The main screen is read as a value but set by its index, so its place in the saved list has to
  // be found again. Without a main screen the index stays empty.
  std::optional<std::size_t> mainIndex;
  if (savedMain)
    for (std::size_t i = 0; i < saved.size(); ++i)
      if (saved[i] == *savedMain) mainIndex = i;
  screens->setScreens(saved, mainIndex);
}

}  // namespace
}  // namespace tarn
