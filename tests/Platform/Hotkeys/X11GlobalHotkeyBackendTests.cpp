/*
 * Drives the X11 hotkey backend first through its static code-to-keysym and mask conversions, then
 * through a full grab on a virtual X server. Synthetic key presses come from a third X connection,
 * and the handler's results are seen only while the test serves the main queue. The second backend
 * on the same server shows that a grab excludes other clients until it is released.
 */
#include "Platform/Hotkeys/X11GlobalHotkeyBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/Support/MainQueueServing.h"
#include "tests/Support/VirtualDisplay.h"

// After the main-queue header: the X headers' macros would reach into asio.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

using strevio::test::VirtualDisplay;

// Modifiers go down before the key and come up after it, so the server sees the key press with the
// whole modifier state set. XTest requests only sit in Xlib's output buffer, hence the flush at
// the end: without it the server might never see them while the test waits.
void pressKeys(::Display* display, const std::vector<KeySym>& modifiers, KeySym key) {
  for (KeySym modifier : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 0);
  for (KeySym modifier : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, 0);
  XFlush(display);
}

TEST(X11GlobalHotkeyBackend, KeysAndModifiersMapToX) {
  EXPECT_EQ(X11GlobalHotkeyBackend::keySymbol(0x00), static_cast<unsigned long>(XK_a));
  EXPECT_EQ(X11GlobalHotkeyBackend::keySymbol(0x31), static_cast<unsigned long>(XK_space));
  EXPECT_EQ(X11GlobalHotkeyBackend::keySymbol(0x7A), static_cast<unsigned long>(XK_F1));
  // Zero stands for a code that has no key; the registration test further down relies on the same
  // code 0x0A being refused.
  EXPECT_EQ(X11GlobalHotkeyBackend::keySymbol(0x0A), 0u);
  // The masks are sums of single bits: 768 is 512 + 256, giving Shift and Mod4, and 2304 is 2048 +
  // 256, giving Mod1 and Mod4.
  EXPECT_EQ(X11GlobalHotkeyBackend::modifierMask(768), Mod4Mask | ShiftMask);
  EXPECT_EQ(X11GlobalHotkeyBackend::modifierMask(2304), Mod4Mask | Mod1Mask);
  EXPECT_EQ(X11GlobalHotkeyBackend::modifierMask(4096 | 512), ControlMask | ShiftMask);
  EXPECT_FALSE(X11GlobalHotkeyBackend::modifierMask(1));
}

TEST(X11GlobalHotkeyBackend, AGrabbedKeyIsDeliveredAndAKeyHeldElsewhereIsRefused) {
  VirtualDisplay server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb could not start (install the xvfb package)";
  auto backend = X11GlobalHotkeyBackend::open(server.name());
  ASSERT_TRUE(backend) << server.name();
  std::vector<HotkeyIdentifier> received;
  backend->installHandler([&](HotkeyIdentifier identifier) {
    received.push_back(identifier);
    return true;
  });
  // Control-Shift-A: modifiers every X keymap has.
  const uint32_t modifiers = GlobalHotkeyBackend::controlKey | GlobalHotkeyBackend::shiftKey;
  const auto registration = backend->registerHotkey(0x00, modifiers, {0x5441524E, 7});
  ASSERT_TRUE(registration);
  EXPECT_FALSE(backend->registerHotkey(0x00, modifiers, {0x5441524E, 8})) << "the same key twice";
  EXPECT_FALSE(backend->registerHotkey(0x0A, 0, {0x5441524E, 9})) << "a code without a key";

  // Another client cannot take the same key.
  auto other = X11GlobalHotkeyBackend::open(server.name());
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->registerHotkey(0x00, modifiers, {0x5441524E, 1}));

  ::Display* typist = XOpenDisplay(server.name().c_str());
  ASSERT_TRUE(typist);
  pressKeys(typist, {XK_Control_L, XK_Shift_L}, XK_a);
  // An assertion rather than an expectation, because front() on an empty vector below would be
  // undefined.
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return !received.empty(); }, std::chrono::seconds(10)));
  // Identifier 7 belongs to the first registration, so the refused duplicate with 8 did not
  // replace it.
  EXPECT_EQ(received.front(), (HotkeyIdentifier{0x5441524E, 7}));

  // Unregistered, the key reaches nobody; the other client may take it now.
  backend->unregisterHotkey(*registration);
  received.clear();
  pressKeys(typist, {XK_Control_L, XK_Shift_L}, XK_a);
  // Serving for a while gives a wrongly delivered key time to arrive; checking at once would pass
  // even with an event still on its way.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(other->registerHotkey(0x00, modifiers, {0x5441524E, 2}));
  XCloseDisplay(typist);
}

}  // namespace
}  // namespace platform
