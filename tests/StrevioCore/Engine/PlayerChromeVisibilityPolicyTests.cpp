/*
 * Feeds complete player states to the chrome visibility policy and compares the whole decision for
 * each. Several rows satisfy more than one condition on purpose, so a change in the order of the
 * rules changes an expected result.
 */
#include "StrevioCore/Engine/PlayerChromeVisibilityPolicy.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

// Context fields, in order: hasMedia, isPlaying, isPinned, isPointerInsideWindow, isHoveringHUD,
// isInspectorVisible, isInteractingWithControls, isIdleHidden, isFullScreen, isKeyWindow.
TEST(PlayerChromeVisibilityPolicy, TheFirstRuleThatAppliesDecides) {
  struct Row {
    const char* name;
    PlayerChromeContext context;
    PlayerChromeDecision decision;
  };
  // An open inspector beats a pinned window whose pointer has left, and hovering beats playing
  // while idle. Pinning hides the chrome just while the pointer is outside; with the pointer
  // inside, the paused window shows it as usual. In rows that show anything, the third decision
  // flag is the opposite of isFullScreen. The fourth is set in a single row: playing, idle, not
  // pinned, with the pointer inside the key window. Losing either the pointer or the key state
  // clears it.
  const Row rows[] = {
      {"no media, full screen: top bar only", {false, false, false, true, false, false, false, false, true, true},
       {true, false, false, false}},
      {"no media, windowed", {false, true, true, false, false, true, true, true, false, true}, {true, false, true, false}},
      {"inspector open in a pinned, idle window the pointer left",
       {true, true, true, false, false, true, false, true, false, true},
       {true, true, true, false}},
      {"control in use, full screen", {true, true, false, true, false, false, true, true, true, true},
       {true, true, false, false}},
      {"pinned, pointer outside, paused", {true, false, true, false, false, false, false, false, false, true},
       {false, false, false, false}},
      {"pinned, pointer inside: normal", {true, false, true, true, false, false, false, false, false, true},
       {true, true, true, false}},
      {"playing, idle, pointer inside the key window",
       {true, true, false, true, false, false, false, true, false, true},
       {false, false, false, true}},
      {"playing, idle, pointer outside", {true, true, false, false, false, false, false, true, false, true},
       {false, false, false, false}},
      {"playing, idle, pointer inside a window that is not key",
       {true, true, false, true, false, false, false, true, false, false},
       {false, false, false, false}},
      {"playing, idle, hovering the controls", {true, true, false, true, true, false, false, true, true, true},
       {true, true, false, false}},
      {"paused and idle", {true, false, false, true, false, false, false, true, false, true},
       {true, true, true, false}},
      {"playing, not idle, full screen", {true, true, false, true, false, false, false, false, true, true},
       {true, true, false, false}},
  };
  for (const Row& row : rows) {
    // The row name is printed on failure because the positional flags are hard to tell apart.
    EXPECT_EQ(PlayerChromeVisibilityPolicy::evaluate(row.context), row.decision) << row.name;
  }
}

}  // namespace
}  // namespace strevio
