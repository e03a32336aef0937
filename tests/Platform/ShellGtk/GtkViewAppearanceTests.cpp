// The views' appearance hooks as the desktop shows and hides their windows and presentations (see DesktopTest.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ShellGtk/GtkPresentation.h"
#include "Platform/ShellGtk/GtkPresentationController.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"

namespace platform::shell::gtk {
namespace {

using Events = std::vector<std::string>;

// Records each appearance and disappearance of a marked view as its name with "+" or "-", and
// compares that record with what was done to a window or popover on the desktop. marked() attaches
// the two hooks, and both append to the shared events list. A test changes the window or clicks,
// runs the main loop through settle() or a bounded wait, and only then reads events. Comparing the
// whole list also catches repeated or misplaced hooks, not just absent ones.
class GtkViewAppearanceTests : public DesktopTest {
 protected:
  // The hooks take their own copy of name, because the reference may be to a temporary made from a
  // literal. They also hold this, so a marked view must not outlive the fixture; the tests keep
  // their windows as locals for that.
  ui::View marked(ui::View view, const std::string& name) {
    return view.onAppear([this, name] { events.push_back(name + "+"); }).onDisappear([this, name] {
      events.push_back(name + "-");
    });
  }
  // Lets the loop run the hooks the last change found.
  void settle() { GtkMainLoop::runFor(150ms); }
  Events events;
};

TEST_F(GtkViewAppearanceTests, AWindowsTreeAppearsWhenShownAndDisappearsWhenHiddenOrClosedNotWhenMinimised) {
  auto window = open(marked(ui::Text("Shown").padding(20), "root"), {100, 500, 300, 120},
                     WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable);
  settle();
  EXPECT_EQ(events, (Events{"root+"}));
  // Drawn again and again, it is the same appearance.
  host_->viewWidget(*window)->contentChanged();
  settle();
  EXPECT_EQ(events, (Events{"root+"}));

  // Minimised, it is still there (its window still is); ordered out, it is gone until ordered in again.
  window->miniaturize();
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host_->nativeWindow(*window)));
  // The minimised state is the window manager's answer and comes later. Without this wait,
  // deminiaturize() could run before the window was ever minimised and the check would prove
  // nothing.
  ASSERT_TRUE(GtkMainLoop::runUntil(
      [&] { return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0; }, 5s));
  settle();
  window->deminiaturize();
  settle();
  EXPECT_EQ(events, (Events{"root+"}));
  window->orderOut({});
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return events.size() == 2; }, 5s));
  EXPECT_EQ(events.back(), "root-");
  window->makeKeyAndOrderFront();
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return events.size() == 3; }, 5s));
  EXPECT_EQ(events.back(), "root+");

  window->close();
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return events.size() == 4; }, 5s));
  EXPECT_EQ(events.back(), "root-");
  // close() has already recorded the fourth event, so destroying the closed window must not add a
  // fifth.
  window.reset();
  settle();
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(GtkViewAppearanceTests, APopoversContentAppearsOnEachOpeningAndDisappearsWhenItCloses) {
  bool shown = false;
  // The test owns the popover's state: the button sets shown, the popover reads it and writes it
  // back on closing. The closures refer to shown, so it is declared before the view and the
  // window.
  const ui::View view = ui::Button(ui::Text("Open").padding(8), [&] { shown = true; })
                            .identifier("open")
                            .popover([&] { return shown; }, [&](bool value) { shown = value; },
                                     ui::Presentation::Edge::bottom,
                                     [&] { return marked(ui::Text("Inside").padding(14), "panel"); })
                            .padding(20);
  auto window = open(view, {100, 500, 300, 120}, WindowStyle::titled | WindowStyle::closable);
  GtkViewWidget& widget = *host_->viewWidget(*window);
  settle();
  EXPECT_TRUE(events.empty()) << "a closed popover shows nothing";

  for (int opening = 1; opening <= 2; ++opening) {
    const ui::LayoutNode* button = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "open");
    ASSERT_TRUE(button);
    clickNode(*window, *button);
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shownPresentation(widget) != nullptr; }, 5s));
    // In the second round the last event is still "panel-" from the first, so waiting for "panel+"
    // at the back proves a new appearance.
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !events.empty() && events.back() == "panel+"; }, 5s))
        << "opening " << opening;
    press(XK_Escape);
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !shown && widget.presentations().shown().empty(); }, 5s));
    settle();
    EXPECT_EQ(events.back(), "panel-");
  }
  EXPECT_EQ(events, (Events{"panel+", "panel-", "panel+", "panel-"}));
}

}  // namespace
}  // namespace platform::shell::gtk
