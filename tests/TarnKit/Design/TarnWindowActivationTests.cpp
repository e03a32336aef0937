/*
 * Exercises the delegate that logs a launch, brings the application forward and answers a reopen.
 * The fixture gives it a bundle written to disk, fixed process and system names, a manual clock
 * with its queue, and its own notification center, so that results don't depend on the machine.
 * Launching logs and sets the policy at once but leaves activation on the queue; a test has to
 * advance the clock and then call runDue to see it. Window tests create windows without passing
 * them to the delegate, which finds them itself.
 */
#include "TarnKit/Design/TarnWindowActivation.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/MainQueue.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/Window.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnAppVersion.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::shell::Application;
using platform::shell::Panel;
using platform::shell::Window;

// Writes the property list first, then an empty executable whose path leads back to the bundle.
// Keys left out of info are absent from the list, which is how the fallback cases are made.
platform::Bundle makeBundle(const strevio::test::TemporaryDirectory& folder, const platform::PlistDictionary& info) {
  folder.write("Demo.app/Contents/Info.plist", platform::PropertyList::serialize(platform::PlistValue(info)));
  return platform::Bundle::forExecutable(folder.write("Demo.app/Contents/MacOS/demo", ""));
}

class TarnWindowActivationTests : public ::testing::Test {
 protected:
  // The environment holds plain pointers to the bundle and the notification center, so the bundle
  // passed in must outlive the delegate; don't pass a temporary.
  TarnAppActivationDelegate makeDelegate(const platform::Bundle& bundle) {
    TarnAppActivationDelegate::Environment environment;
    environment.bundle = &bundle;
    environment.processName = "demo-process";
    environment.systemDescription = "Linux 6.1.0-test";
    environment.mainQueue = queue_;
    environment.notificationCenter = &center_;
    return TarnAppActivationDelegate(environment);
  }
  // The lifecycle lines of the application's shared logger, oldest first.
  std::vector<std::string> launchLines(const std::string& appName) {
    std::vector<std::string> lines;
    // Asking down to debug level lets an unexpected entry show up and fail the level check instead
    // of being filtered out.
    for (const auto& entry : TarnAppLogger::shared(appName)->recentEntries(50, TarnLogLevel::debug)) {
      EXPECT_EQ(entry.level, TarnLogLevel::info);
      EXPECT_EQ(entry.category, "lifecycle");
      // Entries arrive newest first, and inserting each at the front turns them round. Callers
      // rely on this when they take back() as the latest launch.
      lines.insert(lines.begin(), entry.message);
    }
    return lines;
  }

  strevio::test::ScopedHome home_;
  strevio::test::TemporaryDirectory folder_;
  // Must stay above queue_, which is constructed from it.
  std::shared_ptr<platform::shell::ManualShellClock> clock_ = std::make_shared<platform::shell::ManualShellClock>();
  std::shared_ptr<platform::shell::MainQueue> queue_ = std::make_shared<platform::shell::MainQueue>(clock_);
  platform::NotificationCenter center_;
};

TEST_F(TarnWindowActivationTests, TheLaunchLineNamesTheApplicationItsVersionAndTheRunningSystem) {
  struct Row {
    platform::PlistDictionary info;
    std::string expected;
  };
  const std::vector<Row> rows{
      {{{"CFBundleDisplayName", "Norvik Display"},
        {"CFBundleName", "Norvik"},
        {"CFBundleShortVersionString", "2.4.1"},
        {"CFBundleVersion", "318"}},
       "Norvik Display v2.4.1 (318) launched (Linux 6.1.0-test)"},
      {{{"CFBundleName", "Pardane"}, {"CFBundleShortVersionString", "1.2.0"}, {"CFBundleVersion", "12"}},
       "Pardane v1.2.0 (12) launched (Linux 6.1.0-test)"},
      // No name at all: the process name; no version: the fallbacks.
      {{{"CFBundleIdentifier", "com.veyra.demo"}}, "demo-process v1.0.0 (100) launched (Linux 6.1.0-test)"},
      // A name that is not text does not count.
      {{{"CFBundleDisplayName", int64_t{7}}, {"CFBundleName", "Tolvern"}},
       "Tolvern v1.0.0 (100) launched (Linux 6.1.0-test)"},
  };
  for (const Row& row : rows) {
    // Each row gets a fresh folder, so no property list from the previous row remains.
    strevio::test::TemporaryDirectory folder;
    const platform::Bundle bundle = makeBundle(folder, row.info);
    // The logger is shared by application name, so the name has to be resolved by the same rule as
    // in the delegate to find its lines.
    const std::string name = TarnAppActivationDelegate::applicationName(bundle, "demo-process");
    Application app;
    auto delegate = makeDelegate(bundle);
    delegate.applicationDidFinishLaunching(app);
    EXPECT_EQ(launchLines(name).back(), row.expected);
    EXPECT_EQ(app.activationPolicy(), Application::ActivationPolicy::regular);
  }
  // An empty display name is a name.
  const platform::Bundle empty = makeBundle(folder_, {{"CFBundleDisplayName", ""}, {"CFBundleName", "Other"}});
  // Presence decides, not content: the empty display name is kept and "Other" is not used.
  EXPECT_EQ(TarnAppActivationDelegate::applicationName(empty, "demo-process"), "");
}

TEST_F(TarnWindowActivationTests, TheRunningSystemComesFromUname) {
  const std::string system = TarnAppActivationDelegate::runningSystemDescription();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(system.rfind("Linux ", 0), 0u) << system;
  EXPECT_GT(system.size(), 6u);
}

TEST_F(TarnWindowActivationTests, ByDefaultTheRunningProcessIsDescribed) {
  Application app;
  TarnAppActivationDelegate delegate;
  // A delegate built without an environment must bring its own queue, which is dereferenced at the
  // end of the test.
  ASSERT_TRUE(delegate.mainQueue());
  delegate.applicationDidFinishLaunching(app);
  const std::string name =
      TarnAppActivationDelegate::applicationName(platform::Bundle::main(), program_invocation_short_name);
  const std::string line = launchLines(name).back();
  const std::string ending = " launched (" + TarnAppActivationDelegate::runningSystemDescription() + ")";
  // Guards the subtraction below: with a shorter line the unsigned result would wrap and substr
  // would throw.
  ASSERT_GE(line.size(), ending.size());
  EXPECT_EQ(line.substr(line.size() - ending.size()), ending);
  // The version is left open here, because it depends on the running test program.
  EXPECT_EQ(line.rfind(name + " v", 0), 0u) << line;
  // The activation is scheduled but never run in this test.
  EXPECT_EQ(delegate.mainQueue()->pendingCount(), 1u);
}

TEST_F(TarnWindowActivationTests, ActivationWaitsATenthOfASecondOnTheMainQueue) {
  const platform::Bundle bundle = makeBundle(folder_, {{"CFBundleName", "Sandrik"}});
  Application app;
  Window main;
  auto delegate = makeDelegate(bundle);
  delegate.applicationDidFinishLaunching(app);
  EXPECT_EQ(app.activationCount(), 0);
  // One millisecond short of the delay nothing may run; the next step reaches 0.1 seconds and
  // exactly one task runs.
  clock_->advance(0.099);
  EXPECT_EQ(queue_->runDue(), 0u);
  EXPECT_FALSE(main.isKeyWindow());
  clock_->advance(0.001);
  EXPECT_EQ(queue_->runDue(), 1u);
  EXPECT_EQ(app.activationCount(), 1);
  EXPECT_TRUE(app.lastActivationIgnoredOtherApps());
  EXPECT_TRUE(main.isKeyWindow());
  EXPECT_TRUE(main.isVisible());
}

TEST_F(TarnWindowActivationTests, TheFirstMainCapableWindowThatIsNoPanelComesToTheFront) {
  Application app;
  // The panel and the borderless window are created before the ordinary ones, so picking simply
  // the first window would fail below. With these two alone, the call shows nothing.
  Panel panel;
  Window borderless(platform::Rect{0, 0, 100, 100}, platform::shell::WindowStyle::borderless,
                    platform::shell::WindowBacking::buffered, false);
  TarnAppActivationDelegate::bringStudioWindowToFront(&app);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_FALSE(borderless.isVisible());

  Window first, second;
  // Shown and then miniaturized, so the call has to restore the window as well as make it key.
  first.orderFront();
  first.miniaturize();
  TarnAppActivationDelegate::bringStudioWindowToFront(&app);
  EXPECT_FALSE(first.isMiniaturized());
  EXPECT_TRUE(first.isKeyWindow());
  EXPECT_TRUE(first.isVisible());
  EXPECT_FALSE(second.isVisible());
  EXPECT_FALSE(panel.isVisible());
  // A null application must be tolerated; the check is that the call returns.
  TarnAppActivationDelegate::bringStudioWindowToFront(nullptr);
}

TEST_F(TarnWindowActivationTests, AReopenWithoutVisibleWindowsPostsOnceAndOtherwiseFrontsTheWindow) {
  const platform::Bundle bundle = makeBundle(folder_, {{"CFBundleName", "Quarnel"}});
  Application app;
  auto delegate = makeDelegate(bundle);
  app.setDelegate(&delegate);
  int posts = 0;
  center_.addObserver(std::string(tarnReopenStudioWindow), [&posts](const platform::Notification& notification) {
    EXPECT_FALSE(notification.object.has_value());
    ++posts;
  });
  // The window exists but has not been ordered front, so the reopen counts it as not visible.
  Window window;
  EXPECT_TRUE(app.reopen());
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(app.activationCount(), 1);
  // In this branch the delegate posts and activates but leaves the window hidden; showing one is
  // up to whoever observes the notification.
  EXPECT_FALSE(window.isVisible());

  window.orderFront();
  EXPECT_TRUE(app.reopen());
  // With a visible window the count stays at 1: the window is made key directly and nothing is
  // posted.
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(app.activationCount(), 2);
  EXPECT_TRUE(window.isKeyWindow());
  EXPECT_EQ(tarnReopenStudioWindow, "com.veyra.reopenStudioWindow");
}

}  // namespace
}  // namespace tarn
