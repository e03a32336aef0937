// The live showcase on a real X server (see tests/Platform/ShellGtk/DesktopTest.h): its windows open, the floating
// panel follows a drag by its background, a screenshot copied in another program is pasted into its feedback
// sheet, the language picker clicked open switches the interface language, the sheet's backdrop moves only
// while its window is shown, and the chrome window's header follows a full screen the desktop makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/ShellGtk/GtkMenuBar.h"
#include "Platform/ShellGtk/GtkPasteboard.h"
#include "Platform/ShellGtk/GtkPresentation.h"
#include "Platform/ShellGtk/GtkPresentationController.h"
#include "Platform/ShellGtk/GtkViewMenu.h"
#include "Platform/ShellGtk/GtkWindowButtons.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnAtmosphericBackdropNSView.h"
#include "TarnKit/Design/TarnUnifiedTitlebar.h"
#include "bench/showcase/ShowcaseWindows.h"
#include "tests/Platform/ShellGtk/DesktopPeerProcess.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/SurfaceOnScreen.h"
#include "tests/Platform/ShellGtk/ViewMenuPopover.h"

namespace platform::shell::gtk {
namespace {

// Fixture that opens a new set of showcase windows for each test. The X connection typist_ both
// sends the fake input and asks the server about windows, so many checks compare the model with
// what the server reports.
class ViewShowcaseTests : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked here,
    // before any window is opened.
    if (IsSkipped()) return;
    windows_ = showcase::openShowcaseWindows(desktopProcess().home->root().path() + "/logs");
    // A fatal failure inside a helper only leaves the helper. The wrapper passes it on, and
    // googletest then does not run the test body.
    ASSERT_NO_FATAL_FAILURE(waitUntilShown(windows_.all()));
  }
  void TearDown() override {
    // The windows are released while the desktop of the base class still stands; left to the
    // fixture's destructor they would outlive DesktopTest::TearDown. TearDown also runs after a
    // skipped SetUp, when this set is still empty.
    windows_ = {};
    // The general pasteboard is shared by the whole process, and the screenshot test installs its
    // own there. Clearing it keeps that one from reaching the next test.
    Pasteboard::replaceGeneral(nullptr);
    DesktopTest::TearDown();
  }

  // Gives the window's top left corner in root window coordinates by translating its point 0,0.
  std::pair<int, int> serverPosition(const Window& window) const {
    int x = 0, y = 0;
    ::Window child = 0;
    // This is a round trip to the server, so the answer does not depend on which events the GTK
    // loop has already handled.
    XTranslateCoordinates(typist_, xid(window), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  showcase::ShowcaseWindows windows_;
};

TEST_F(ViewShowcaseTests, EveryWindowOpensWithItsTitle) {
  for (Window* window : windows_.all()) {
    XWindowAttributes attributes{};
    // IsViewable requires the window and its ancestors to be mapped, so a window inside an
    // unmapped frame fails as well.
    XGetWindowAttributes(typist_, xid(*window), &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable) << window->title();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(host_->nativeWindow(*window))), window->title().c_str());
  }
}

TEST_F(ViewShowcaseTests, TheSuitesMenuBarFollowsTheLanguageChosen) {
  GtkMenuBar* bar = host_->menuBar(*windows_.feedback);
  ASSERT_TRUE(bar);
  EXPECT_FALSE(host_->menuBar(*windows_.floating)) << "panels have no menu bar";
  // The language is state of the process, not of the fixture, so the test sets its starting point
  // itself.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  bar->refresh();
  const auto english = bar->menuTitles();
  EXPECT_NE(std::find(english.begin(), english.end(), "View"), english.end()) << english.size();
  EXPECT_NE(std::find(english.begin(), english.end(), "Edit"), english.end());
  // As a choice in the picker or the language menu does; the titles change when a menu next opens.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
  // No menu is opened here, so the refresh that brings the new titles is called directly.
  bar->refresh();
  const auto turkish = bar->menuTitles();
  EXPECT_NE(std::find(turkish.begin(), turkish.end(), "G\u00f6r\u00fcn\u00fcm"), turkish.end());
  EXPECT_NE(std::find(turkish.begin(), turkish.end(), "D\u00fczen"), turkish.end());
  // TearDown does not reset the language, so a test that changes it has to put English back.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
}

TEST_F(ViewShowcaseTests, TheFeedbackSheetsFieldsTakeWhatIsTypedAndTheVersionBadgeOpensItsPanel) {
  Window& feedback = *windows_.feedback;
  // A cast to a reference throws std::bad_cast when the content view is of another type, so the
  // test fails here and not later on a null pointer.
  auto& sheet = dynamic_cast<HostingView&>(*feedback.contentView()).session();
  const ui::LayoutNode* email = ui::ViewQuery::find(sheet.tree(), [](const ui::LayoutNode& node) {
    return node.node->kind == ui::ViewKind::textField && node.node->placeholder == "name@example.com";
  });
  ASSERT_TRUE(email);
  clickAt(onScreen(feedback, {email->frame.midX(), email->frame.midY()}));
  // The click is handled only while the main loop runs. Typing waits until the session wants text,
  // or the first letters could arrive before the field has the focus.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return sheet.wantsTextInput(); }, 5s));
  typeText(typist_, "ada@example.org");
  // The address is read from the sheet's state and not from the field, so the check covers the way
  // from key press to model.
  const auto& state = *windows_.feedbackSheet->uiState();
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return state.email() == "ada@example.org"; }, 5s)) << state.email();

  Window& chrome = *windows_.chrome;
  auto& session = dynamic_cast<HostingView&>(*chrome.contentView()).session();
  const ui::LayoutNode* badge = ui::ViewQuery::findIdentifier(session.tree(), "versionBadge");
  ASSERT_TRUE(badge);
  const Point atBadge = onScreen(chrome, {badge->frame.midX(), badge->frame.midY()});
  // The click that makes a window key is held back (the badge does not take the first click), as on the desktop.
  clickAt(atBadge);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return chrome.isKeyWindow(); }, 5s));
  // Lets the loop finish with the first click before the same point is clicked again.
  GtkMainLoop::runFor(100ms);
  clickAt(atBadge);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.versionBadge->isPresented(); }, 5s));
}

// Works out the clearance from the real button widgets, then expects the title bar's metrics and
// the laid out title to agree with it.
TEST_F(ViewShowcaseTests, TheChromeWindowsHeaderStartsRightOfTheDesktopsWindowButtons) {
  Window& chrome = *windows_.chrome;
  GtkWindowButtons* buttons = host_->windowButtons(chrome);
  ASSERT_TRUE(buttons) << "a window under a unified title bar shows the desktop's buttons";
  EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(host_->nativeWindow(chrome))));
  // Where the buttons really are, on the hosting widget.
  GtkWidget* content = host_->viewWidget(chrome)->widget();
  double maxX = 0;
  int counted = 0;
  // A std::function, because the visitor calls itself: the buttons may sit at any depth below the
  // controls widget.
  const std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
      graphene_rect_t bounds;
      // Only mapped buttons count, as a hidden one takes no room. The bounds are computed relative
      // to the hosting widget, and a button for which that fails is left out.
      if (GTK_IS_BUTTON(child) && gtk_widget_get_mapped(child) && gtk_widget_compute_bounds(child, content, &bounds)) {
        maxX = std::max(maxX, double(bounds.origin.x + bounds.size.width));
        ++counted;
      }
      visit(child);
    }
  };
  visit(buttons->controls());
  // With no button found maxX would stay 0, and the expected clearance would be the bare gap.
  ASSERT_GT(counted, 0);
  // Rounded up to a whole unit, so a sum of 97.25 gives a clearance of 98 and the header cannot
  // start inside the gap.
  const double clearance = std::ceil(maxX + tarn::TarnUnifiedTitlebarMetrics::trafficLightGap);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return windows_.titlebar->metrics().leadingClearance == clearance; }, 5s))
      << windows_.titlebar->metrics().leadingClearance << " for buttons ending at " << maxX;
  EXPECT_EQ(windows_.titlebar->metrics(), tarn::tarnMeasureTitlebarMetrics(chrome, 16, 14));
  // The header's content starts there: the title, then the badge at the trailing end.
  auto& session = hosting(chrome).session();
  const ui::LayoutNode* title = ui::ViewQuery::find(session.tree(), [](const ui::LayoutNode& node) {
    return node.node->kind == ui::ViewKind::text && node.node->text == "Strevio";
  });
  ASSERT_TRUE(title);
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        // The title is looked up again on each turn, because a new layout may replace the tree and
        // the node found before it.
        title = ui::ViewQuery::find(session.tree(), [](const ui::LayoutNode& node) {
          return node.node->kind == ui::ViewKind::text && node.node->text == "Strevio";
        });
        return title && title->frame.minX() >= clearance;
      },
      5s))
      << (title ? title->frame.minX() : -1);
  // And the title bar's double click follows the desktop: the desktop's own setting stands in.
  EXPECT_EQ(host_->titlebarDoubleClickAction(), std::optional<std::string>("Maximize"));
}

// One header, two outcomes: a press on its empty part is handed to a window move, while a press on
// the badge stays a click and must leave the position and the drag count alone.
TEST_F(ViewShowcaseTests, ADragOnTheChromeHeadersEmptyPartMovesTheWindowWhileAPressOnTheBadgeRunsIt) {
  Window& chrome = *windows_.chrome;
  auto& session = hosting(chrome).session();
  const auto node = [&](const std::function<bool(const ui::LayoutNode&)>& which) {
    return ui::ViewQuery::find(session.tree(), which);
  };
  const ui::LayoutNode* title =
      node([](const ui::LayoutNode& n) { return n.node->kind == ui::ViewKind::text && n.node->text == "Strevio"; });
  const ui::LayoutNode* badge = ui::ViewQuery::findIdentifier(session.tree(), "versionBadge");
  ASSERT_TRUE(title && badge);
  const auto before = serverPosition(chrome);
  // Between the title and the badge the header is empty: the press moves the window until the button goes up.
  const Point empty{(title->frame.maxX() + badge->frame.minX()) / 2, title->frame.midY()};
  // Taken before the press, as the drag condition below measures its 300 ms from here.
  const auto asked = std::chrono::steady_clock::now();
  dragPointer(onScreen(chrome, empty), {120, 60},
              [&] { return chrome.dragCount() == 1 && std::chrono::steady_clock::now() - asked > 300ms; });
  // The window must move by exactly the pointer's offset: from 100,80 it has to end at 220,140.
  const std::pair<int, int> expected{before.first + 120, before.second + 60};
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return serverPosition(chrome) == expected; }, 5s))
      << serverPosition(chrome).first << "," << serverPosition(chrome).second << " from " << before.first << ","
      << before.second;
  EXPECT_FALSE(windows_.versionBadge->isPresented());
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return chrome.isKeyWindow(); }, 5s));
  GtkMainLoop::runFor(200ms);
  // The badge in the same header is a button, not part of the drag.
  badge = ui::ViewQuery::findIdentifier(session.tree(), "versionBadge");
  // The badge was looked up again after the move, since the earlier node may belong to a replaced
  // tree.
  ASSERT_TRUE(badge);
  // onScreen is asked again too, because the window now stands 120,60 further on and the old
  // screen point would miss the badge.
  clickAt(onScreen(chrome, {badge->frame.midX(), badge->frame.midY()}));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.versionBadge->isPresented(); }, 5s));
  EXPECT_EQ(chrome.dragCount(), 1);
  EXPECT_EQ(serverPosition(chrome), expected);
}

TEST_F(ViewShowcaseTests, ADoubleClickOnTheChromeHeadersEmptyPartFollowsTheDesktopsSetting) {
  Window& chrome = *windows_.chrome;
  auto& session = hosting(chrome).session();
  const ui::LayoutNode* title = ui::ViewQuery::find(session.tree(), [](const ui::LayoutNode& n) {
    return n.node->kind == ui::ViewKind::text && n.node->text == "Strevio";
  });
  const ui::LayoutNode* badge = ui::ViewQuery::findIdentifier(session.tree(), "versionBadge");
  ASSERT_TRUE(title && badge);
  const Point empty = onScreen(chrome, {(title->frame.maxX() + badge->frame.minX()) / 2, title->frame.midY()});
  // Changes the process's GtkSettings to an action other than the usual one, so a hard-wired
  // maximize would be caught.
  g_object_set(gtk_settings_get_default(), "gtk-titlebar-double-click", "minimize", nullptr);
  XTestFakeMotionEvent(typist_, -1, int(empty.x), int(empty.y), 0);
  // Both clicks are sent without delay and at one point, which keeps them within the time and
  // distance of a double click.
  for (int click = 0; click < 2; ++click) {
    XTestFakeButtonEvent(typist_, 1, True, 0);
    XTestFakeButtonEvent(typist_, 1, False, 0);
  }
  // Xlib buffers requests; the flush sends the clicks to the server before the wait begins.
  XFlush(typist_);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return chrome.isMiniaturized(); }, 5s));
  EXPECT_FALSE(chrome.isZoomed());
  // The settings object outlives the fixture, and another test expects the maximize action. Since
  // the setting was changed only EXPECTs have run, which do not leave the test, so a failed check
  // still gets here.
  g_object_set(gtk_settings_get_default(), "gtk-titlebar-double-click", "toggle-maximize", nullptr);
}

TEST_F(ViewShowcaseTests, TheFloatingPanelFollowsADragByItsBackground) {
  Window& panel = *windows_.floating;
  const auto before = serverPosition(panel);
  const Point start = onScreen(panel, {200, 100});  // background, below the texts
  // The condition ties the drag to the panel having noticed the press: it tracks a potential drag
  // itself, where the chrome window counts its drags.
  dragPointer(start, {80, 50}, [&] { return windows_.floating->isTrackingPotentialDrag(); });
  const std::pair<int, int> expected{before.first + 80, before.second + 50};
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return serverPosition(panel) == expected; }, 5s))
      << serverPosition(panel).first << "," << serverPosition(panel).second << " from " << before.first << ","
      << before.second;
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !windows_.floating->isDragging(); }, 5s));
  // Escape hides it.
  XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, XK_Escape), True, 0);
  // Without the release the server would go on treating Escape as held down.
  XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, XK_Escape), False, 0);
  XFlush(typist_);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !panel.isVisible(); }, 5s));
}

// A full trip through the X clipboard: this process writes a PNG file, a second process offers it,
// and the sheet's button pastes it. The pixels must come back unchanged.
TEST_F(ViewShowcaseTests, AScreenshotCopiedInAnotherProgramIsPastedIntoTheFeedbackSheet) {
  ASSERT_TRUE(GtkPasteboard::installAsGeneral());
  GraphicsImage shot = GraphicsImage::filled(64, 40);
  // Red grows with x and blue with y, so a mirrored, transposed or shifted picture would differ.
  // The largest values, 63 * 4 = 252 and 39 * 6 = 234, still fit a byte.
  for (uint32_t y = 0; y < shot.height; ++y)
    for (uint32_t x = 0; x < shot.width; ++x) {
      uint8_t* p = shot.pixel(x, y);
      p[0] = uint8_t(x * 4);
      p[1] = 90;
      p[2] = uint8_t(y * 6);
      // Opaque pixels keep their colours even where a step premultiplies alpha.
      p[3] = 255;
    }
  const std::string file = desktopProcess().home->root().path() + "/screenshot.png";
  // The temporary stream is destroyed at the end of this statement, which closes the file, so it
  // is complete before the peer starts.
  std::ofstream(file, std::ios::binary) << *PNGCodec::encode(shot);
  // On X11 the owner of the selection supplies the data when it is asked for, so the peer has to
  // stay alive until the paste is done. It lives to the end of the test.
  DesktopPeerProcess peer({"copy", std::string(Pasteboard::pngType), file});
  ASSERT_TRUE(peer.started());
  auto clipboard = std::dynamic_pointer_cast<GtkPasteboard>(Pasteboard::general());
  // News of a new clipboard owner arrives through the main loop, so the paste button is clicked
  // only once PNG data is on offer.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return clipboard->offers(Pasteboard::pngType); }, 10s));

  Window& feedback = *windows_.feedback;
  auto& session = dynamic_cast<HostingView&>(*feedback.contentView()).session();
  const ui::LayoutNode* paste = ui::ViewQuery::findText(session.tree(), "Paste Clipboard");
  ASSERT_TRUE(paste);
  clickAt(onScreen(feedback, {paste->frame.midX(), paste->frame.midY()}));
  const auto& state = *windows_.feedbackSheet->uiState();
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return state.screenshots().size() == 1; }, 10s))
      << state.statusHint().value_or("");
  // Decoded pixels are compared and not file bytes, since the same picture can be encoded as PNG
  // in more than one way.
  EXPECT_EQ(PNGCodec::decode(state.screenshots().front().data)->rgba, shot.rgba);
}

// Takes the panel through two openings. The first is checked against the server, compared with an
// offscreen render, used and closed with Escape; the second shows that the panel starts afresh and
// closes on its own button.
TEST_F(ViewShowcaseTests, TheVersionBadgeShowsItsPanelInASheetWhoseControlsWorkAndEscapeOrItsCloseButtonClosesIt) {
  Window& chrome = *windows_.chrome;
  auto& session = hosting(chrome).session();
  const ui::LayoutNode* badge = ui::ViewQuery::findIdentifier(session.tree(), "versionBadge");
  ASSERT_TRUE(badge);
  const Point atBadge = onScreen(chrome, {badge->frame.midX(), badge->frame.midY()});
  clickAt(atBadge);  // makes the window key; the badge does not take the first click
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return chrome.isKeyWindow(); }, 5s));
  GtkMainLoop::runFor(100ms);
  clickAt(atBadge);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return windows_.versionBadge->isPresented(); }, 5s));
  GtkViewWidget& widget = *host_->viewWidget(chrome);
  GtkPresentation* shown = shownPresentation(widget);
  ASSERT_TRUE(shown) << "the panel never showed";
  GtkPresentation& sheet = *shown;
  EXPECT_EQ(sheet.kind(), ui::Presentation::Kind::sheet);
  // Kept as a plain number, so the server can be asked about this window after the panel has
  // closed, without going through the presentation.
  const ::Window own = surfaceXid(sheet.surface());
  EXPECT_TRUE(isViewable(typist_, own));
  ::Window owner = 0;
  // The transient hint is what tells the window manager which window the sheet belongs to.
  EXPECT_TRUE(XGetTransientForHint(typist_, own, &owner));
  EXPECT_EQ(owner, xid(chrome));

  // The panel, drawn as its offscreen render draws the same content at the same size.
  const auto panel = windows_.versionBadge->panel();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(ui::ViewQuery::findText(sheet.session().tree(), panel->title()));
  GtkWidget* area = sheet.viewWidget().widget();
  const int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
  EXPECT_GE(width, int(tarn::TarnVersionBadgeButton::sheetMinWidth));
  EXPECT_GE(height, int(tarn::TarnVersionBadgeButton::sheetMinHeight));
  const Point origin = onScreenOf(typist_, area, {0, 0});
  // Grabbed from the root window, so the image holds what is really on the screen, including
  // anything that covers the panel.
  const GraphicsImage screen = grab(DefaultRootWindow(typist_), int(origin.x), int(origin.y), width, height);
  // The same content builder the badge presents is used for the reference picture; at(0) throws if
  // the badge has no presentation.
  const auto content = ui::ViewQuery::findIdentifier(session.tree(), "versionBadge")->node->presentations.at(0).content;
  // A session of its own leaves the live panel's session untouched, while the shared measurer lets
  // text be measured alike in both.
  ui::ViewInteractionSession offscreen(*measurer_);
  offscreen.setContent([content] { return ui::View(content()); });
  // Size, scale and background match the live panel, so a difference comes from how the content
  // was drawn.
  expectAlike(
      screen,
      GtkViewWidget::renderImage(offscreen, {double(width), double(height)}, 1, sheet.viewWidget().background()),
      "version-panel");

  // A control inside it takes the click: the level filter's last segment.
  const ui::LayoutNode* errors = ui::ViewQuery::findButton(sheet.session().tree(), "ERROR");
  ASSERT_TRUE(errors);
  clickAt(onScreenOf(typist_, area, {errors->frame.midX(), errors->frame.midY()}));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return panel->selectedMinLevel() == tarn::TarnLogLevel::error; }, 5s));

  XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, XK_Escape), True, 0);
  XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, XK_Escape), False, 0);
  XFlush(typist_);
  // The badge's own flag and the widget's list of shown presentations are separate records, and
  // both have to be cleared.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return !windows_.versionBadge->isPresented() && widget.presentations().shown().empty(); }, 5s));
  // The server unmaps the window in its own time, so this is waited for separately.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !isViewable(typist_, own); }, 5s));

  // Opened again, a fresh panel closes on its own close button.
  clickAt(atBadge);
  GtkPresentation* reopened = shownPresentation(widget);
  ASSERT_TRUE(reopened) << "the panel did not open again";
  GtkPresentation& again = *reopened;
  // The level was set to error in the first panel; debug here shows that the choice was not
  // carried over.
  EXPECT_EQ(windows_.versionBadge->panel()->selectedMinLevel(), tarn::TarnLogLevel::debug) << "a fresh panel";
  const ui::LayoutNode* close = ui::ViewQuery::findSymbol(again.session().tree(), "xmark.circle.fill");
  ASSERT_TRUE(close);
  clickAt(onScreenOf(typist_, again.viewWidget().widget(), {close->frame.midX(), close->frame.midY()}));
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return !windows_.versionBadge->isPresented() && widget.presentations().shown().empty(); }, 5s));
}

TEST_F(ViewShowcaseTests, TheLanguagePickerClickedOpenSwitchesTheInterfaceLanguageLive) {
  const std::string kTurkish = "T\u00fcrk\u00e7e (Turkish)";
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  GtkMainLoop::runFor(100ms);
  Window& chrome = *windows_.chrome;
  auto& session = dynamic_cast<HostingView&>(*chrome.contentView()).session();
  GtkViewMenu& menu = host_->viewWidget(chrome)->menu();
  // The pop-up part of the picker, at its menu indicator.
  const auto pickerAt = [&] {
    // Searched on each call, because the picker is opened twice and the tree may have been rebuilt
    // in between.
    const ui::LayoutNode* picker = ui::ViewQuery::find(
        session.tree(), [](const ui::LayoutNode& node) { return node.node->kind == ui::ViewKind::menu; });
    // An EXPECT, since the ASSERT macros return without a value and do not compile in a lambda
    // that returns a point. The null checks below carry a failed search on to an empty point.
    EXPECT_TRUE(picker);
    const ui::LayoutNode* chevron =
        picker ? ui::ViewQuery::find(*picker,
                                     [](const ui::LayoutNode& node) { return node.node->symbolName == "chevron.down"; })
               : nullptr;
    EXPECT_TRUE(chevron);
    return chevron ? onScreen(chrome, {chevron->frame.midX(), chevron->frame.midY()}) : Point{};
  };
  const auto titles = [&] {
    GtkMenuBar* bar = host_->menuBar(*windows_.feedback);
    return bar ? bar->menuTitles() : std::vector<std::string>{};
  };
  const auto shows = [](const std::vector<std::string>& list, const std::string& title) {
    return std::find(list.begin(), list.end(), title) != list.end();
  };
  ASSERT_TRUE(shows(titles(), "View"));
  ASSERT_TRUE(ui::ViewQuery::findText(session.tree(), "Language"));
  // The window is made key first, by a click beside its views.
  clickAt(onScreen(chrome, {chrome.contentRect().width() - 10, chrome.contentRect().height() - 10}));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return chrome.isKeyWindow(); }, 5s));
  GtkMainLoop::runFor(100ms);
  // Succeeds only when the popover is showing and already holds the Turkish item, so the item can
  // be looked up right after it.
  const auto openPicker = [&] {
    clickAt(pickerAt());
    return GtkMainLoop::runUntil([&] { return menu.isShowing() && popoverItem(menu.popover(), kTurkish); }, 5s);
  };

  // Escape closes it with nothing chosen.
  ASSERT_TRUE(openPicker());
  GtkMainLoop::runFor(200ms);
  press(XK_Escape);
  // The popover and the session each keep their own idea of an open menu; both must have let go
  // before the picker is opened again.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !menu.isShowing() && !session.openMenu(); }, 5s));
  GtkMainLoop::runFor(200ms);
  EXPECT_EQ(tarn::TarnLanguage::current(), tarn::TarnLanguage::en);

  // Turkish is far down the list: the wheel brings it into the popover's view, where it is clicked.
  ASSERT_TRUE(openPicker());
  GtkMainLoop::runFor(200ms);
  GtkWidget* popover = menu.popover();
  // Looked up after the second opening, so that the widget belongs to the popover now on the
  // screen.
  GtkWidget* turkish = popoverItem(popover, kTurkish);
  // Returns the item's screen frame only when it lies wholly inside the popover, with 8 pixels to
  // spare at the bottom. In a popover from 100 to 500 an item from 470 to 492 passes and one from
  // 475 to 497 does not.
  const auto visible = [&]() -> std::optional<Rect> {
    const auto item = screenFrame(typist_, turkish);
    const auto whole = screenFrame(typist_, popover);
    if (!item || !whole || item->minY() < whole->minY() || item->maxY() > whole->maxY() - 8) return std::nullopt;
    return item;
  };
  const auto whole = screenFrame(typist_, popover);
  ASSERT_TRUE(whole);
  // Stops at the first step that shows the item and gives up after 60, so a list that does not
  // scroll ends in a failed check and not in an endless loop.
  for (int step = 0; step < 60 && !visible(); ++step) {
    // The wheel acts on whatever is under the pointer, so the pointer is put in the middle of the
    // popover before each turn.
    XTestFakeMotionEvent(typist_, -1, int(whole->midX()), int(whole->midY()), 0);
    // X reports the wheel as buttons, and button 5 is one notch down.
    XTestFakeButtonEvent(typist_, 5, True, 0);
    XTestFakeButtonEvent(typist_, 5, False, 0);
    XFlush(typist_);
    GtkMainLoop::runFor(60ms);
  }
  GtkMainLoop::runFor(300ms);  // the scrolling comes to rest
  // The frame is read again after the rest, since scrolling that ran on may have moved the item
  // from where the loop last saw it.
  const auto settled = visible();
  ASSERT_TRUE(settled) << kTurkish << " never scrolled into view";
  clickAt({settled->midX(), settled->midY()});
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return tarn::TarnLanguage::current() == tarn::TarnLanguage::tr; }, 5s));
  // The menu bar and the window's views change language.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(titles(), "G\u00f6r\u00fcn\u00fcm"); }, 5s)) << titles().size();
  EXPECT_TRUE(shows(titles(), "D\u00fczen"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return ui::ViewQuery::findText(session.tree(), "Dil"); }, 5s));
  EXPECT_TRUE(ui::ViewQuery::findText(session.tree(), kTurkish));
  EXPECT_FALSE(session.openMenu());
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  GtkMainLoop::runFor(100ms);
}

TEST_F(ViewShowcaseTests, TheFeedbackSheetsBackdropDriftsOnlyWhileItsWindowIsShown) {
  Window& feedback = *windows_.feedback;
  auto& session = dynamic_cast<HostingView&>(*feedback.contentView()).session();
  const ui::LayoutNode* hosted =
      ui::ViewQuery::find(session.tree(), [](const ui::LayoutNode& node) { return node.node->hostedView != nullptr; });
  ASSERT_TRUE(hosted);
  const auto backdrop = std::dynamic_pointer_cast<tarn::TarnAtmosphericBackdropNSView>(hosted->node->hostedView);
  ASSERT_TRUE(backdrop);
  // The drifting check below reads the first layer, so the list must not be empty.
  ASSERT_FALSE(backdrop->lobeLayers().empty());
  // The first lobe's drift animation stands for the whole backdrop.
  const auto drifting = [&] {
    return backdrop->lobeLayers().front()->animation(tarn::TarnAtmosphericBackdropNSView::driftKey) != nullptr;
  };
  GtkViewWidget& widget = *host_->viewWidget(feedback);
  // Two things must hold: the layer has its animation, and the widget is running frames for it.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return drifting() && widget.isAnimating(); }, 5s));
  const int drawn = widget.drawCount();
  // At least four further draws are needed, from 10 to 14 for example, so a single redraw for some
  // other reason does not pass.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return widget.drawCount() > drawn + 3; }, 10s)) << "the drift is drawn live";

  // Minimised through the desktop and not through the model, so the model has to learn of it from
  // outside.
  minimiseOnDesktop(feedback);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return feedback.isMiniaturized(); }, 5s));
  // Checked without a wait: once the model reports the window as miniaturized, the drift must
  // already have stopped.
  EXPECT_FALSE(drifting());
  EXPECT_FALSE(widget.isAnimating());

  activateOnDesktop(feedback);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !feedback.isMiniaturized(); }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return drifting() && widget.isAnimating(); }, 5s));
}

// Enters full screen from the desktop's side and leaves it from the model's side, so both
// directions are covered, and ends by comparing with the values noted at the start.
TEST_F(ViewShowcaseTests, TheChromeWindowsHeaderKeepsTheFullScreenClearanceWhileTheDesktopHasItInFullScreen) {
  Window& chrome = *windows_.chrome;
  auto& session = hosting(chrome).session();
  const auto titleX = [&] {
    const ui::LayoutNode* title = ui::ViewQuery::find(session.tree(), [](const ui::LayoutNode& node) {
      return node.node->kind == ui::ViewKind::text && node.node->text == "Strevio";
    });
    // A missing title gives -1, which the lower bound of the full screen check is there to refuse.
    return title ? title->frame.minX() : -1.0;
  };
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return windows_.titlebar->metrics().leadingClearance > 40; }, 5s));
  // A copy, not a reference, because the title bar's metrics change in full screen and are
  // compared with this state at the end.
  const tarn::TarnUnifiedTitlebarMetrics windowed = windows_.titlebar->metrics();
  ASSERT_FALSE(windowed.isFullScreen);
  const double windowedTitle = titleX();
  ASSERT_GE(windowedTitle, windowed.leadingClearance);

  // As the window manager's full-screen key does.
  setFullScreenOnDesktop(chrome, true);
  ASSERT_TRUE(GtkMainLoop::runUntil(
      [&] {
        // Fetched anew on each turn, so both conditions are tested on the current metrics.
        const tarn::TarnUnifiedTitlebarMetrics& metrics = windows_.titlebar->metrics();
        return metrics.isFullScreen &&
               metrics.leadingClearance == tarn::TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin;
      },
      5s))
      << windows_.titlebar->metrics().leadingClearance;
  EXPECT_FALSE(host_->windowButtons(chrome)) << "no window buttons in full screen";
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        // Read once per turn, so both bounds apply to the same layout. The upper bound shows that
        // the title really moved left into the room the buttons gave up.
        const double x = titleX();
        return x >= tarn::TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin && x < windowedTitle;
      },
      5s))
      << titleX() << " was " << windowedTitle;

  // The model's own toggle ends it on the desktop as well, and the header measures the buttons again.
  chrome.toggleFullScreen();
  // The whole metrics must equal the noted ones, not just the clearance, so a full screen flag
  // left set would fail here.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.titlebar->metrics() == windowed; }, 5s))
      << windows_.titlebar->metrics().leadingClearance;
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !fullScreenOnServer(chrome); }, 5s));
  // Exact equality is meant: the same metrics should lay the title out at the same place.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return titleX() == windowedTitle; }, 5s)) << titleX();
}

}  // namespace
}  // namespace platform::shell::gtk
