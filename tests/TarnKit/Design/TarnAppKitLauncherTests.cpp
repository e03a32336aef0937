/*
 * Runs the launcher against real Application objects and checks what it leaves behind: the
 * retained delegate, the menu controller and the installed menus. The delegate writes a log line
 * from its launch callback, so the log shows the order of the steps as well as the fact that they
 * happened. The launcher's state is static and outlasts a run, which is why one test makes two
 * runs in a row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/ApplicationDelegate.h"
#include "Platform/Shell/Menu.h"
#include "TarnKit/Design/TarnAppKitLauncher.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::shell::Application;
using platform::shell::KeyModifierMask;

// Looks at the main menu inside the callback, so "menu installed" in the log proves that the menus
// were set before the delegate was told of the launch.
struct LaunchDelegate : platform::shell::ApplicationDelegate {
  std::vector<std::string>* log;
  std::string name;
  LaunchDelegate(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void applicationDidFinishLaunching(Application& app) override {
    log->push_back(name + " launched, menu " + (app.mainMenu() ? "installed" : "missing"));
  }
};

class TarnAppKitLauncherTests : public strevio::test::LocalizedTextTest {
 protected:
  static void launch(std::shared_ptr<platform::shell::ApplicationDelegate> delegate, std::string name) {
    TarnAppKitLauncher::run(
        std::move(name), std::move(delegate), [] { return TarnLanguage::en; }, {}, {}, {}, std::nullopt, {}, "w",
        KeyModifierMask::command);
  }
  strevio::test::ScopedHome home_;
};

TEST_F(TarnAppKitLauncherTests, RunKeepsTheDelegateInstallsTheMenusAndRunsTheLoopWithoutActivating) {
  Application app;
  std::vector<std::string> log;
  auto first = std::make_shared<LaunchDelegate>(&log, "first");
  std::weak_ptr<LaunchDelegate> firstAlive = first;
  // Moved, so the test keeps no strong reference and the weak pointer tells whether the launcher
  // does.
  launch(std::move(first), "Lumen");
  ASSERT_FALSE(firstAlive.expired());  // the application holds it weakly; the launcher keeps it
  EXPECT_EQ(app.delegate(), firstAlive.lock().get());
  EXPECT_EQ(TarnAppKitLauncher::delegate(), app.delegate());
  TarnAppMenuController* controller = TarnAppKitLauncher::menuController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(app.mainMenu(), controller->mainMenu());
  EXPECT_EQ(app.windowsMenu(), controller->windowsMenu());
  EXPECT_EQ(app.mainMenu()->item(0).submenu()->title(), "Lumen");
  EXPECT_EQ(log, (std::vector<std::string>{"first launched, menu installed"}));
  EXPECT_EQ(app.activationCount(), 0);
  EXPECT_FALSE(app.isActive());
  EXPECT_FALSE(app.isRunning());

  // A later run replaces and releases both.
  Application second;
  // The first Application is still alive here; the menu titled "Quill" must land on the second.
  launch(std::make_shared<LaunchDelegate>(&log, "second"), "Quill");
  EXPECT_TRUE(firstAlive.expired());
  EXPECT_NE(TarnAppKitLauncher::menuController(), nullptr);
  EXPECT_EQ(second.mainMenu()->item(0).submenu()->title(), "Quill");
  EXPECT_EQ(log.back(), "second launched, menu installed");
}

}  // namespace
}  // namespace tarn
