/*
 * Keeps the application's windows, activation and hidden state, drains a queue of posted work, and
 * routes actions to a responder that accepts them. Windows register here and report key changes;
 * the key window's responders then head the chain that an untargeted action walks. Key equivalents
 * go to the main menu, and the application's own actions arrive through performAction, which calls
 * the methods here. The window host, when there is one, hears of hiding and of a new main menu.
 */
#include "Platform/Shell/Application.h"

#include <algorithm>
#include <string>

#include "Platform/Shell/ApplicationDelegate.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowDelegate.h"
#include "Platform/Shell/WindowHost.h"

namespace platform::shell {

namespace {
// Head of a list linked through previous_: applications destroyed in reverse order of creation
// each put the one before back.
Application* sharedApplication = nullptr;

// A chain that loops back on itself would never end; no real chain is near this long.
constexpr std::size_t kMaxChainLength = 4096;

// Must name the same actions as the branches of performAction, or an action would be accepted as
// handled and then not performed.
const std::string_view kApplicationActions[] = {selectors::hide, selectors::hideOtherApplications,
                                                selectors::unhideAllApplications, selectors::terminate,
                                                selectors::arrangeInFront};
}  // namespace

Application::Application() : previous_(sharedApplication) { sharedApplication = this; }

Application::~Application() {
  if (sharedApplication == this) sharedApplication = previous_;
}

Application* Application::shared() { return sharedApplication; }

bool Application::reopen() {
  const bool hasVisibleWindows =
      std::any_of(windows_.begin(), windows_.end(), [](Window* w) { return w->isVisible(); });
  return delegate_ ? delegate_->applicationShouldHandleReopen(*this, hasVisibleWindows) : true;
}

// Does not unhide, and counts a call even when the application is already active.
void Application::activate(bool ignoringOtherApps) {
  isActive_ = true;
  ++activationCount_;
  lastIgnoringOtherApps_ = ignoringOtherApps;
}

void Application::hide() {
  // A repeated hide stops here, so the delegate and the host hear only of real changes.
  if (isHidden_) return;
  isHidden_ = true;
  isActive_ = false;
  if (delegate_) delegate_->applicationDidHide(*this);
  if (WindowHost* host = WindowHost::current()) host->applicationHiddenChanged(*this);
}

// Leaves isActive_ as hide() set it; activate() is what makes it true again.
void Application::unhide() {
  if (!isHidden_) return;
  isHidden_ = false;
  if (delegate_) delegate_->applicationDidUnhide(*this);
  if (WindowHost* host = WindowHost::current()) host->applicationHiddenChanged(*this);
}

void Application::hideOtherApplications() { ++hideOthersCount_; }

void Application::unhideAllApplications() { unhide(); }

void Application::run() {
  if (isTerminated_ || isRunning_) return;
  isRunning_ = true;
  // Cleared before the launch callback, so a stop() made in that callback keeps the loop from
  // starting, while one made before run() is forgotten.
  stopRequested_ = false;
  if (!didFinishLaunching_) {
    didFinishLaunching_ = true;
    if (delegate_) delegate_->applicationDidFinishLaunching(*this);
  }
  while (!posted_.empty() && !stopRequested_ && !isTerminated_) {
    // Taken off the queue before it runs, because the work may itself post. With A and B queued
    // and A posting C, the order is A, B, C; work left after a stop() waits for the next run().
    auto work = std::move(posted_.front());
    posted_.pop_front();
    if (work) work();
  }
  isRunning_ = false;
}

void Application::post(std::function<void()> work) { posted_.push_back(std::move(work)); }

void Application::terminate() {
  if (isTerminated_) return;
  if (delegate_) delegate_->applicationWillTerminate(*this);
  isTerminated_ = true;
}

std::vector<Responder*> Application::responderChain() const {
  std::vector<Responder*> chain;
  auto append = [&](Responder* responder) {
    if (responder && std::find(chain.begin(), chain.end(), responder) == chain.end()) chain.push_back(responder);
  };
  if (keyWindow_) {
    for (Responder* r = keyWindow_->firstResponder(); r && chain.size() < kMaxChainLength; r = r->nextResponder()) {
      // Next responders that lead back to one already listed end the walk: A, B, A gives A, B.
      if (std::find(chain.begin(), chain.end(), r) != chain.end()) break;
      chain.push_back(r);
    }
    // A window already reached as a next responder keeps its earlier place, since append skips
    // null and duplicates.
    append(keyWindow_);
    append(dynamic_cast<Responder*>(keyWindow_->delegate()));
  }
  append(const_cast<Application*>(this));
  append(dynamic_cast<Responder*>(delegate_));
  return chain;
}

Responder* Application::targetForAction(std::string_view action) const {
  const ShellSelector name(action);
  for (Responder* responder : responderChain()) {
    if (responder->respondsToAction(name)) return responder;
  }
  return nullptr;
}

bool Application::sendAction(std::string_view action, Responder* target, const std::any& sender) {
  const ShellSelector name(action);
  // A given target that does not handle the action leaves no receiver; the chain is not tried
  // instead.
  Responder* receiver = target ? (target->respondsToAction(name) ? target : nullptr) : targetForAction(name);
  return receiver && receiver->performAction(name, sender);
}

bool Application::performKeyEquivalent(std::string_view key, KeyModifierMask modifiers) {
  // A copy keeps the menu alive while an action replaces the main menu.
  const std::shared_ptr<Menu> menu = mainMenu_;
  return menu && menu->performKeyEquivalent(key, modifiers);
}

bool Application::respondsToAction(const ShellSelector& action) const {
  return std::find(std::begin(kApplicationActions), std::end(kApplicationActions), action) !=
         std::end(kApplicationActions);
}

bool Application::performAction(const ShellSelector& action, const std::any&) {
  if (action == selectors::hide) {
    hide();
  } else if (action == selectors::hideOtherApplications) {
    hideOtherApplications();
  } else if (action == selectors::unhideAllApplications) {
    unhideAllApplications();
  } else if (action == selectors::terminate) {
    terminate();
  } else if (action == selectors::arrangeInFront) {
    arrangeInFront();
  } else {
    return false;
  }
  return true;
}

void Application::registerWindow(Window* window) { windows_.push_back(window); }

void Application::unregisterWindow(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  // Without this the chain would start from a window that is gone; resignKey is not called here.
  if (keyWindow_ == window) keyWindow_ = nullptr;
}

void Application::setMainMenu(std::shared_ptr<Menu> menu) {
  mainMenu_ = std::move(menu);
  if (WindowHost* host = WindowHost::current()) host->mainMenuChanged(mainMenu_);
}

void Application::changeKeyWindow(Window* window) {
  if (keyWindow_ == window) return;
  Window* earlier = keyWindow_;
  // Set before the callbacks, so code run from resignKey and becomeKey already sees the new key
  // window.
  keyWindow_ = window;
  if (earlier) earlier->resignKey();
  if (window) window->becomeKey();
}

}  // namespace platform::shell
