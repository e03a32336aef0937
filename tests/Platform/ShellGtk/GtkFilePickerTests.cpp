// The desktop's file chooser on a real X server (see DesktopTest.h): the person types a path and chooses it, or
// cancels.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "Platform/ShellGtk/GtkFilePicker.h"
#include "Platform/ShellGtk/GtkUrlLauncher.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"

namespace platform::shell::gtk {
namespace {

using GtkFilePickerTests = DesktopTest;

// Runs the typing once the chooser is on screen (it is shown modally, so the test acts from the loop).
void after(std::chrono::milliseconds delay, std::function<void()> typing) {
  // The function moves to the heap because this call returns long before the timer fires, and a
  // GLib callback can carry only a plain pointer.
  auto* held = new std::function<void()>(std::move(typing));
  g_timeout_add(
      guint(delay.count()),
      [](gpointer data) -> gboolean {
        // Takes ownership back, so the function is freed when the callback ends. Returning
        // G_SOURCE_REMOVE makes the timer fire once, which keeps the freed pointer from being used
        // a second time.
        std::unique_ptr<std::function<void()>> typing(static_cast<std::function<void()>*>(data));
        (*typing)();
        return G_SOURCE_REMOVE;
      },
      held);
}

TEST_F(GtkFilePickerTests, ThePathAPersonTypesIsChosenAndCancellingChoosesNothing) {
  const std::string file = desktopProcess().home->root().path() + "/chosen.png";
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // the chooser looks for it.
  std::ofstream(file) << "picture";
  ASSERT_TRUE(GtkFilePicker::isAvailable());
  ::Display* typist = typist_;
  // Both captures are copies, and the inner callback copies typist again, because it runs after
  // the outer one has returned. Return follows 500 ms after the typing, about two seconds after
  // the timer is set.
  after(1500ms, [typist, file] {
    typeText(typist, file);
    after(500ms, [typist] {
      XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, XK_Return), True, 0);
      XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, XK_Return), False, 0);
      XFlush(typist);
    });
  });
  // This call comes back only when the chooser closes, so the keystrokes have to be scheduled
  // before it.
  const auto chosen = GtkFilePicker::chooseFiles({"Choose Image…", "Images", {"image/png"}, false});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, std::vector<std::string>{file});

  after(1500ms, [typist] {
    XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, XK_Escape), True, 0);
    XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, XK_Escape), False, 0);
    XFlush(typist);
  });
  EXPECT_FALSE(GtkFilePicker::chooseFiles({"Choose Image…", "Images", {"image/png"}, true}));
}

TEST(GtkUrlLauncherTests, OnlyWebMailAndFileAddressesAreHandedToTheDesktop) {
  struct Case {
    const char* url;
    bool accepted;
  };
  // The scheme is matched whatever its case, as HTTP shows. A space or a line break refuses the
  // address even when its scheme is an accepted one.
  for (const Case& c : {Case{"https://example.org/feedback?x=1", true}, Case{"HTTP://example.org", true},
                        Case{"mailto:team@example.org", true}, Case{"file:///tmp/logs.txt", true},
                        Case{"javascript:alert(1)", false}, Case{"ssh://host", false}, Case{"no scheme", false},
                        Case{"https://example.org/a b", false}, Case{"https://example.org/\n", false}})
    EXPECT_EQ(GtkUrlLauncher::accepts(c.url), c.accepted) << c.url;
}

}  // namespace
}  // namespace platform::shell::gtk
