// The views' sheets and popovers in surfaces of their own on a real X server (see DesktopTest.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/ShellGtk/GtkPresentation.h"
#include "Platform/ShellGtk/GtkPresentationController.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/SurfaceOnScreen.h"

namespace platform::shell::gtk {
namespace {

using ui::Presentation;

// Under the presented content, which draws white text by default.
constexpr GraphicsColor kInk = GraphicsColor::rgb(0.16, 0.18, 0.26);

// Adds what sheets and popovers need beyond the common desktop fixture: finding their windows on
// the server, clicking in their content by layout node, and comparing their pixels with an
// offscreen render. Positions within a widget are turned into screen positions first, because a
// presentation does not share its host window's origin.
class GtkPresentationTests : public DesktopTest {
 protected:
  // The gtk:: qualifier is needed: without it the name would find this method, which hides the
  // free function of the same name.
  Point onScreenOf(GtkWidget* widget, Point inWidget) const { return gtk::onScreenOf(typist_, widget, inWidget); }
  bool viewable(::Window window) const { return isViewable(typist_, window); }
  // The windows the server shows at the top of its tree, for what appears beside the test's own window.
  std::vector<::Window> shownTopLevels() const {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> shown;
    // When the query fails the list stays empty. On success the array belongs to the caller, so it
    // is released with XFree once the viewable windows are copied out.
    if (XQueryTree(typist_, DefaultRootWindow(typist_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i)
        if (viewable(children[i])) shown.push_back(children[i]);
      XFree(children);
    }
    return shown;
  }
  // The node's frame is measured within the given widget, so the node must come from that widget's
  // own session.
  void clickIn(GtkViewWidget& widget, const ui::LayoutNode& node) {
    clickAt(onScreenOf(widget.widget(), {node.frame.midX(), node.frame.midY()}));
  }
  // What the server shows of the presented content against its offscreen render at the same size.
  void expectShownAsRendered(GtkPresentation& shown, const std::function<ui::View()>& content,
                             const std::string& name) {
    GtkWidget* area = shown.viewWidget().widget();
    const int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
    EXPECT_EQ(width, int(shown.contentSize().width));
    EXPECT_EQ(height, int(shown.contentSize().height));
    const Point origin = onScreenOf(area, {0, 0});
    // Grabs from the root window at the content's screen position, so the picture is what a person
    // would see there, including anything that covers it.
    const GraphicsImage screen = grab(DefaultRootWindow(typist_), int(origin.x), int(origin.y), width, height);
    // A separate session draws the content from the start, so the expected picture carries no
    // state of the live one, such as a focused field. The scale of 1 matches the size of the grab.
    ui::ViewInteractionSession session(*measurer_);
    session.setContent(content);
    expectAlike(
        screen,
        GtkViewWidget::renderImage(session, {double(width), double(height)}, 1, shown.viewWidget().background()), name);
  }
};

// The button keeps a reference to counted, so the caller's counter must outlive the view and every
// session that shows it.
ui::View popoverContent(int& counted) {
  return ui::VStack({ui::Text("Inside the popover").font(ui::ViewFont::system(14, 600)),
                     ui::Button(ui::Text("Count").padding(6), [&counted] { ++counted; }).identifier("count")},
                    10)
      .padding(14)
      .background(ui::RoundedRectangle(6, kInk));
}

// Follows one popover through its life: a click sets the flag, the flag opens the surface, a click
// inside reaches its own button, and Escape clears the flag through the setter.
TEST_F(GtkPresentationTests, APopoverOpensAtItsNodesEdgeItsControlsWorkAndEscapeClosesIt) {
  bool shown = false;
  int counted = 0;
  const ui::View view = ui::VStack({ui::Text("Popover host"),
                                    ui::Button(ui::Text("Open").padding(8), [&] { shown = true; })
                                        .identifier("open")
                                        .popover([&] { return shown; }, [&](bool value) { shown = value; },
                                                 Presentation::Edge::bottom, [&] { return popoverContent(counted); })},
                                   12)
                            .padding(20);
  auto window = open(view, {100, 500, 320, 160}, WindowStyle::titled | WindowStyle::closable);
  GtkViewWidget& widget = *host_->viewWidget(*window);
  const ui::LayoutNode* button = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "open");
  ASSERT_TRUE(button);
  // Copied by value, so the position checks after the click do not depend on the node in the
  // session's tree.
  const Rect anchor = button->frame;
  // Taken before the click, so the counts below can show that the popover's window was absent and
  // then appeared.
  const auto before = shownTopLevels();
  clickNode(*window, *button);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shown; }, 5s));
  GtkPresentation* popover = shownPresentation(widget);
  ASSERT_TRUE(popover) << "no popover opened";
  EXPECT_EQ(popover->kind(), Presentation::Kind::popover);
  EXPECT_TRUE(GTK_IS_POPOVER(popover->surface()));

  // A window of its own on the server, below the button and over its middle.
  const ::Window own = surfaceXid(popover->surface());
  EXPECT_TRUE(viewable(own));
  const auto after = shownTopLevels();
  EXPECT_EQ(std::count(before.begin(), before.end(), own), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), own), 1);
  GtkWidget* area = popover->viewWidget().widget();
  const Point top = onScreenOf(area, {0, 0});
  const Point buttonBottom = onScreen(*window, {anchor.midX(), anchor.maxY()});
  // The content must start at or below the button's bottom edge and less than 40 pixels under it.
  // With the bottom edge at 600, a top from 600 up to but not including 640 passes.
  EXPECT_GE(top.y, buttonBottom.y);
  EXPECT_LT(top.y, buttonBottom.y + 40);
  // Together with the next check this makes the content's width span the button's middle, without
  // asking for exact centring.
  EXPECT_LE(top.x, buttonBottom.x);
  EXPECT_GE(top.x + gtk_widget_get_width(area), buttonBottom.x);
  // The render gets a counter of its own, so it has no hold on the one that the live popover's
  // button raises.
  int ignored = 0;
  expectShownAsRendered(
      *popover, [&] { return popoverContent(ignored); }, "popover");

  // The popover has its own session, so its nodes are looked up there and not in the window's
  // tree.
  const ui::LayoutNode* count = ui::ViewQuery::findIdentifier(popover->session().tree(), "count");
  ASSERT_TRUE(count);
  clickIn(popover->viewWidget(), *count);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return counted == 1; }, 5s));
  EXPECT_TRUE(shown) << "a click inside keeps it open";

  press(XK_Escape);
  // Both ends must agree: the setter has cleared the flag and the controller has let the
  // presentation go. The server's window is awaited separately, as it may disappear a moment
  // later.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !shown && widget.presentations().shown().empty(); }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !viewable(own); }, 5s));
}

// Runs the three edges that the test above leaves out, each with a new window and a new flag.
TEST_F(GtkPresentationTests, AClickOutsideAPopoverClosesItAndClearsItsFlagAtEveryEdge) {
  struct Case {
    Presentation::Edge edge;
    const char* name;
  };
  for (const Case& c : {Case{Presentation::Edge::trailing, "trailing"}, Case{Presentation::Edge::top, "top"},
                        Case{Presentation::Edge::leading, "leading"}}) {
    SCOPED_TRACE(c.name);
    bool shown = false;
    int counted = 0;
    // The spacers hold the button in the middle of the row, which leaves space on either side for
    // the leading and trailing popovers.
    const ui::View view = ui::HStack({ui::Spacer(),
                                      ui::Button(ui::Text("Open").padding(8), [&] { shown = true; })
                                          .identifier("open")
                                          .popover([&] { return shown; }, [&](bool value) { shown = value; }, c.edge,
                                                   [&] { return popoverContent(counted); }),
                                      ui::Spacer()})
                              .padding(20)
                              .frame(ui::FrameSpec{{}, {}, {}, {}, 1e9, {}, {}, 1e9, {}});
    auto window = open(view, {300, 300, 600, 300}, WindowStyle::titled | WindowStyle::closable);
    GtkViewWidget& widget = *host_->viewWidget(*window);
    const Rect anchor = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "open")->frame;
    clickAt(onScreen(*window, {anchor.midX(), anchor.midY()}));
    GtkPresentation* popover = shownPresentation(widget);
    ASSERT_TRUE(popover) << "no popover opened";
    GtkWidget* area = popover->viewWidget().widget();
    const Point corner = onScreenOf(area, {0, 0});
    const Point far = onScreenOf(area, {double(gtk_widget_get_width(area)), double(gtk_widget_get_height(area))});
    const Point node = onScreen(*window, {anchor.minX(), anchor.minY()});
    const Point nodeFar = onScreen(*window, {anchor.maxX(), anchor.maxY()});
    // Compares the facing sides: above, the popover's bottom against the button's top; leading,
    // its right side against the button's left. Trailing is the one case left for the default,
    // where its left side must not lie before the button's right.
    switch (c.edge) {
      case Presentation::Edge::top:
        EXPECT_LE(far.y, node.y);
        break;
      case Presentation::Edge::leading:
        EXPECT_LE(far.x, node.x);
        break;
      default:
        EXPECT_GE(corner.x, nodeFar.x);
        break;
    }
    const ::Window own = surfaceXid(popover->surface());
    // The point (10, 10) lies in the 20 units of padding, so the click meets neither the button
    // nor the popover's content. A count still at 0 confirms that it was not taken as a click
    // inside.
    clickAt(onScreen(*window, {10, 10}));
    EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !shown && widget.presentations().shown().empty(); }, 5s));
    EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !viewable(own); }, 5s));
    EXPECT_EQ(counted, 0);
    // Closes the window and lets the loop finish pending work while shown and counted, which the
    // view's closures refer to, are still alive.
    window.reset();
    GtkMainLoop::runFor(100ms);
  }
}

// The field reads and writes name through its two functions, and Done only clears shown. The sheet
// closes because its host reads that same flag, so both references must outlive the view.
ui::View sheetContent(std::string& name, bool& shown) {
  return ui::VStack({ui::Text("A sheet").font(ui::ViewFont::system(16, 700)),
                     ui::TextField("Name", {[&name] { return name; }, [&name](const std::string& v) { name = v; }})
                         .identifier("name")
                         .frame(ui::FrameSpec{220, 28, {}, {}, {}, {}, {}, {}, {}}),
                     ui::Button(ui::Text("Done").padding(6), [&shown] { shown = false; }).identifier("done")},
                    12)
      .padding(18)
      .background(ui::RoundedRectangle(0, kInk));
}

// Opens the same sheet twice, since there are two ways out to check: its own button, and a close
// request from the desktop. In between it checks the hints on the server, the placement, the
// drawing and the typing.
TEST_F(GtkPresentationTests, ASheetOpensAttachedAtTheTopOfItsWindowTakesTypingAndClosesOnItsButton) {
  bool shown = false;
  std::string name;
  const ui::View view = ui::VStack({ui::Text("Sheet host"),
                                    ui::Button(ui::Text("Show sheet").padding(8), [&] { shown = true; })
                                        .identifier("show")
                                        .sheet([&] { return shown; }, [&](bool value) { shown = value; },
                                               [&] { return sheetContent(name, shown); }),
                                    ui::Spacer()},
                                   12)
                            .padding(20);
  auto window = open(view, {200, 300, 520, 360}, WindowStyle::titled | WindowStyle::closable);
  GtkViewWidget& widget = *host_->viewWidget(*window);
  const ui::LayoutNode* show = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "show");
  ASSERT_TRUE(show);
  clickNode(*window, *show);
  GtkPresentation* sheet = shownPresentation(widget);
  ASSERT_TRUE(sheet) << "no sheet opened";
  // A sheet is a window of its own kind, unlike a popover, so it can carry the owner and modal
  // hints read below.
  EXPECT_TRUE(GTK_IS_WINDOW(sheet->surface()));
  const ::Window own = surfaceXid(sheet->surface());
  EXPECT_TRUE(viewable(own));

  // Attached: transient for its window and modal, at the top of the window's content and centred on it.
  ::Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(typist_, own, &owner));
  EXPECT_EQ(owner, xid(*window));
  // The window's states are a list of atoms, so the modal one may stand at any place in it. Up to
  // 16 entries are read; a missing property leaves data null and modal false.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  bool modal = false;
  XGetWindowProperty(typist_, own, XInternAtom(typist_, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type, &format,
                     &count, &remaining, &data);
  // Xlib hands back 32-bit property items as longs, the size of an Atom, so the cast steps through
  // them correctly even where a long has 64 bits.
  for (unsigned long i = 0; data && i < count; ++i)
    modal = modal || reinterpret_cast<Atom*>(data)[i] == XInternAtom(typist_, "_NET_WM_STATE_MODAL", False);
  if (data) XFree(data);
  EXPECT_TRUE(modal);
  GtkWidget* area = sheet->viewWidget().widget();
  const Point sheetTop = onScreenOf(area, {0, 0});
  const Point windowTop = onScreen(*window, {0, 0});
  const double windowWidth = gtk_widget_get_width(widget.widget());
  EXPECT_NEAR(sheetTop.y, windowTop.y, 1);
  // Compares the two middles, with one pixel allowed for rounding. For content that starts at x =
  // 200 and is 520 wide, the middle is 460, so a sheet 256 wide should start at 332.
  EXPECT_NEAR(sheetTop.x + gtk_widget_get_width(area) / 2.0, windowTop.x + windowWidth / 2, 1);
  // The render uses an empty name, which matches the live sheet only while nothing has been typed,
  // so this comparison has to come before the typing.
  std::string unused;
  bool alsoUnused = true;
  expectShownAsRendered(
      *sheet, [&] { return sheetContent(unused, alsoUnused); }, "sheet");

  const ui::LayoutNode* field = ui::ViewQuery::findIdentifier(sheet->session().tree(), "name");
  ASSERT_TRUE(field);
  clickIn(sheet->viewWidget(), *field);
  // The click reaches the field through the server, so the test waits until the session wants
  // text. Keys sent earlier could arrive before the field has the focus.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return sheet->session().wantsTextInput(); }, 5s));
  typeText(typist_, "Ada");
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "Ada"; }, 5s)) << name;

  const ui::LayoutNode* done = ui::ViewQuery::findIdentifier(sheet->session().tree(), "done");
  ASSERT_TRUE(done);
  clickIn(sheet->viewWidget(), *done);
  // Done changes only the flag, so the empty list shows that the controller noticed the change and
  // closed the sheet itself.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return widget.presentations().shown().empty(); }, 5s));
  EXPECT_FALSE(shown);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !viewable(own); }, 5s));

  // Opened again by work on the main queue (no event of a person), the desktop's close (the window manager's
  // delete message) dismisses it.
  platform::MainQueue::post([&] { shown = true; });
  // Looked up again because the earlier presentation is gone from the list; the old pointer and
  // the window number in own belong to the closed sheet.
  sheet = shownPresentation(widget);
  ASSERT_TRUE(sheet) << "the sheet did not open again";
  // Builds the message that a window manager sends when a person closes a window. With format 32
  // the values go in data.l: first the protocol asked for, then the time.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = surfaceXid(sheet->surface());
  close.xclient.message_type = XInternAtom(typist_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(typist_, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, which is how the sheet's own program receives it.
  XSendEvent(typist_, close.xclient.window, False, NoEventMask, &close);
  // Xlib buffers requests, so without the flush the message might still be waiting here while the
  // loop below runs.
  XFlush(typist_);
  // The flag must be cleared too: if only the surface closed, the view would still ask for a
  // sheet.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !shown && widget.presentations().shown().empty(); }, 5s));
}

// Nests a popover in a sheet, so presentations hang from two view widgets: the window's holds the
// sheet, and the sheet's holds the popover. Each Escape may close only the innermost one.
TEST_F(GtkPresentationTests, APopoverInASheetOpensFromItAndEscapeClosesTheFrontOneFirst) {
  bool sheetShown = false, popoverShown = false;
  int counted = 0;
  // Captures by reference, so the flags and the counter are declared first and outlive the window
  // that shows this body.
  const auto sheetBody = [&] {
    return ui::VStack({ui::Text("The sheet"),
                       ui::Button(ui::Text("More").padding(6), [&] { popoverShown = true; })
                           .identifier("more")
                           .popover([&] { return popoverShown; }, [&](bool value) { popoverShown = value; },
                                    Presentation::Edge::bottom, [&] { return popoverContent(counted); })},
                      10)
        .padding(16)
        .frame(ui::FrameSpec{260, 140, {}, {}, {}, {}, {}, {}, {}});
  };
  const ui::View view =
      ui::VStack({ui::Button(ui::Text("Show sheet").padding(8), [&] { sheetShown = true; })
                      .identifier("show")
                      .sheet([&] { return sheetShown; }, [&](bool value) { sheetShown = value; }, sheetBody),
                  ui::Spacer()})
          .padding(20);
  auto window = open(view, {200, 300, 480, 400}, WindowStyle::titled | WindowStyle::closable);
  GtkViewWidget& widget = *host_->viewWidget(*window);
  clickNode(*window, *ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "show"));
  GtkPresentation* sheet = shownPresentation(widget);
  ASSERT_TRUE(sheet) << "no sheet opened";
  const ui::LayoutNode* more = ui::ViewQuery::findIdentifier(sheet->session().tree(), "more");
  ASSERT_TRUE(more);
  clickIn(sheet->viewWidget(), *more);
  // Asks the sheet's view widget, not the window's, since the popover belongs to the content it
  // was opened from.
  GtkPresentation* popover = shownPresentation(sheet->viewWidget());
  ASSERT_TRUE(popover) << "no popover opened from the sheet";
  // The popover's surface is a child of the sheet's widget, which ties its position to the sheet
  // and not to the window behind.
  EXPECT_EQ(gtk_widget_get_parent(popover->surface()), sheet->viewWidget().widget());
  const ui::LayoutNode* count = ui::ViewQuery::findIdentifier(popover->session().tree(), "count");
  ASSERT_TRUE(count);
  clickIn(popover->viewWidget(), *count);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return counted == 1; }, 5s));

  press(XK_Escape);
  EXPECT_TRUE(
      GtkMainLoop::runUntil([&] { return !popoverShown && sheet->viewWidget().presentations().shown().empty(); }, 5s));
  // Gives a wrongly forwarded Escape time to close the sheet as well; checking at once could pass
  // before that happened.
  GtkMainLoop::runFor(200ms);
  EXPECT_TRUE(sheetShown) << "the sheet stays while its popover closes";
  // The window's own list still holds exactly the sheet, because the popover was never counted
  // there.
  EXPECT_EQ(widget.presentations().shown().size(), 1u);
  // With the popover gone the sheet is in front, so the same key now reaches it and clears its
  // flag.
  press(XK_Escape);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !sheetShown && widget.presentations().shown().empty(); }, 5s));
}

}  // namespace
}  // namespace platform::shell::gtk
