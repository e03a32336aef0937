#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/ApplicationDelegate.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowDelegate.h"

namespace platform::shell {
namespace {

// A responder that handles the actions it is given and records which it performed.
struct Handler : Responder {
  std::vector<ShellSelector> handles;
  std::vector<ShellSelector>* log = nullptr;
  std::string name;
  bool respondsToAction(const ShellSelector& action) const override {
    return std::find(handles.begin(), handles.end(), action) != handles.end();
  }
  bool performAction(const ShellSelector& action, const std::any&) override {
    if (!respondsToAction(action)) return false;
    if (log) log->push_back(name + " " + action);
    return true;
  }
};

struct HandlingView : NativeView {
  explicit HandlingView(NativeViewKind kind) : NativeView(kind) {}
  std::vector<ShellSelector> handles;
  int performed = 0;
  bool respondsToAction(const ShellSelector& action) const override {
    return std::find(handles.begin(), handles.end(), action) != handles.end();
  }
  bool performAction(const ShellSelector& action, const std::any&) override {
    if (!respondsToAction(action)) return false;
    ++performed;
    return true;
  }
};

struct ResponderWindowDelegate : WindowDelegate, Handler {};
struct ResponderAppDelegate : ApplicationDelegate, Handler {
  int launched = 0, terminating = 0, hidden = 0, unhidden = 0;
  void applicationDidFinishLaunching(Application&) override { ++launched; }
  void applicationWillTerminate(Application&) override { ++terminating; }
  void applicationDidHide(Application&) override { ++hidden; }
  void applicationDidUnhide(Application&) override { ++unhidden; }
};

TEST(ShellResponderChainTests, TheChainRunsFromTheFirstResponderThroughTheWindowToTheApplicationAndItsDelegate) {
  Application app;
  ResponderAppDelegate appDelegate;
  app.setDelegate(&appDelegate);
  Window window;
  ResponderWindowDelegate windowDelegate;
  window.setDelegate(&windowDelegate);
  NativeView content;
  NativeView* field = content.addSubview(std::make_unique<NativeView>(NativeViewKind::textView));
  window.makeFirstResponder(field);
  window.makeKeyWindow();

  const std::vector<Responder*> chain = app.responderChain();
  EXPECT_EQ(chain, (std::vector<Responder*>{field, &content, &window, static_cast<Responder*>(&windowDelegate), &app,
                                            static_cast<Responder*>(&appDelegate)}));
}

TEST(ShellResponderChainTests, AnActionWithoutATargetGoesToTheFirstOfTheChainThatHandlesIt) {
  Application app;
  std::vector<ShellSelector> log;
  ResponderAppDelegate appDelegate;
  appDelegate.name = "app delegate";
  appDelegate.log = &log;
  appDelegate.handles = {"newDocument:", "copy:"};
  app.setDelegate(&appDelegate);
  Window window;
  ResponderWindowDelegate windowDelegate;
  windowDelegate.name = "window delegate";
  windowDelegate.log = &log;
  windowDelegate.handles = {"save:", "copy:"};
  window.setDelegate(&windowDelegate);
  NativeView content;
  auto* text = static_cast<HandlingView*>(content.addSubview(std::make_unique<HandlingView>(NativeViewKind::textView)));
  text->handles = {"copy:"};
  window.makeFirstResponder(text);
  window.makeKeyWindow();

  struct Case {
    std::string action;
    Responder* expected;
  };
  const Case cases[] = {
      {"copy:", text},      {"save:", &windowDelegate},      {"newDocument:", &appDelegate},
      {"terminate:", &app}, {"nobodyHandlesThis:", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(app.targetForAction(c.action), c.expected) << c.action;

  EXPECT_TRUE(app.sendAction("copy:", nullptr, {}));
  EXPECT_EQ(text->performed, 1);
  EXPECT_TRUE(app.sendAction("save:", nullptr, {}));
  EXPECT_FALSE(app.sendAction("nobodyHandlesThis:", nullptr, {}));
  // An explicit target that does not handle the action receives nothing, and the chain is not asked.
  Handler stranger;
  EXPECT_FALSE(app.sendAction("copy:", &stranger, {}));
  EXPECT_EQ(text->performed, 1);
  EXPECT_TRUE(app.sendAction("copy:", &appDelegate, {}));
  EXPECT_EQ(log, (std::vector<ShellSelector>{"window delegate save:", "app delegate copy:"}));
}

TEST(ShellResponderChainTests, WithoutAKeyWindowTheChainIsTheApplicationAndItsDelegate) {
  Application app;
  EXPECT_EQ(app.responderChain(), (std::vector<Responder*>{&app}));
  ApplicationDelegate plainDelegate;  // not a responder: left out
  app.setDelegate(&plainDelegate);
  EXPECT_EQ(app.responderChain(), (std::vector<Responder*>{&app}));
}

TEST(ShellResponderChainTests, AChainThatLoopsBackEndsAtTheFirstRepeat) {
  Application app;
  Window window;
  Handler a, b;
  a.setNextResponder(&b);
  b.setNextResponder(&a);
  window.makeFirstResponder(&a);
  window.makeKeyWindow();
  EXPECT_EQ(app.responderChain(), (std::vector<Responder*>{&a, &b, &window, &app}));
  EXPECT_EQ(app.targetForAction("loop:"), nullptr);
}

TEST(ShellResponderChainTests, TheApplicationHidesUnhidesAndTerminatesThroughItsStandardActions) {
  Application app;
  ResponderAppDelegate delegate;
  app.setDelegate(&delegate);
  app.activate(false);
  EXPECT_TRUE(app.sendAction("hide:", nullptr, {}));
  EXPECT_TRUE(app.isHidden());
  EXPECT_FALSE(app.isActive());
  app.hide();
  EXPECT_EQ(delegate.hidden, 1);
  EXPECT_TRUE(app.sendAction("unhideAllApplications:", nullptr, {}));
  EXPECT_FALSE(app.isHidden());
  EXPECT_EQ(delegate.unhidden, 1);
  EXPECT_TRUE(app.sendAction("hideOtherApplications:", nullptr, {}));
  EXPECT_EQ(app.hideOthersCount(), 1);
  EXPECT_TRUE(app.sendAction("arrangeInFront:", nullptr, {}));
  EXPECT_EQ(app.arrangeInFrontCount(), 1);
  EXPECT_TRUE(app.sendAction("terminate:", nullptr, {}));
  EXPECT_TRUE(app.isTerminated());
  app.terminate();
  EXPECT_EQ(delegate.terminating, 1);
}

TEST(ShellResponderChainTests, TheLoopTellsTheDelegateOnceAndRunsPostedWorkUntilStoppedOrTerminated) {
  Application app;
  ResponderAppDelegate delegate;
  app.setDelegate(&delegate);
  std::vector<int> ran;
  app.post([&] { ran.push_back(1); });
  app.post([&] {
    ran.push_back(2);
    app.stop();
  });
  app.post([&] { ran.push_back(3); });
  app.run();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_FALSE(app.isRunning());
  app.post([&] {
    EXPECT_TRUE(app.isRunning());
    app.terminate();
  });
  app.post([&] { ran.push_back(4); });
  app.run();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(delegate.launched, 1);
  EXPECT_EQ(delegate.terminating, 1);
  app.run();  // a terminated application does not run again
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace platform::shell
