/*
 * Gives each credits view test its own recording port, opener and clipboard, passes them to a view
 * as its services, and lays the view out into a tree that the static helpers search and press.
 * Work that a press queues reaches the port only once the main queue is drained, so tests drain
 * before they read what was recorded. A found node points into the tree it came from: after a
 * state change, lay out again and look the node up again.
 */
#pragma once
// The shared ground of the credits view tests: a recording wallet port, browser and clipboard, the
// interface language fixed to English, fixed text metrics, and small builders of store states.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/UI/TarnCreditsViewServices.h"
#include "TarnKit/UI/TarnRecordingClipboard.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/ViewPressing.h"
#include "tests/TarnKit/UI/MainQueueDraining.h"

namespace tarn::test {

using CreditsOp = TarnRecordingCreditsAccountPort::Operation;

class CreditsViewTest : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override {
    LocalizedTextTest::SetUp();
    // The queue is shared by the whole process, so work left by an earlier test runs off before
    // this test builds a view.
    drainMainQueue();
  }
  void TearDown() override {
    // Drained first, while the language setting and this fixture's fields are still there for
    // queued work to use.
    drainMainQueue();
    LocalizedTextTest::TearDown();
  }

  TarnCreditsViewServices services() const { return {store, opener, clipboard}; }

  platform::ui::LayoutNode lay(const platform::ui::View& view, double width = 360, double height = 1200) {
    return platform::ui::ViewLayout(measurer).layout(view, {width, height});
  }

  // With the defaults, 1,250,000 micros at 1,000 micros a credit make 1,250 credits.
  static TarnCreditAccountProfile profile(int64_t availableMicros = 1'250'000, int64_t unit = 1000) {
    TarnCreditAccountProfile p;
    p.email = "ada@example.com";
    p.availableMicros = availableMicros;
    p.balanceMicros = availableMicros;
    p.creditUnitMicros = unit;
    return p;
  }

  // Passing nullopt gives an account that is signed in but has no profile.
  static TarnCreditsAccountSnapshot signedIn(std::optional<TarnCreditAccountProfile> p = profile()) {
    TarnCreditsAccountSnapshot s;
    s.isSignedIn = true;
    s.profile = std::move(p);
    s.healthStatus = TarnCreditsHealthStatus::healthy;
    return s;
  }

  static TarnDeviceSignInStart device(std::string complete = "https://portal.example.com/device?code=ABCD-1234",
                                      std::string plain = "https://portal.example.com/device") {
    TarnDeviceSignInStart d;
    d.deviceCode = "dev-1";
    d.userCode = "ABCD-1234";
    d.verificationURI = std::move(plain);
    d.verificationURIComplete = std::move(complete);
    d.expiresIn = 600;
    d.interval = 5;
    return d;
  }

  static const platform::ui::LayoutNode* button(const platform::ui::LayoutNode& root, std::string_view label) {
    return platform::ui::ViewQuery::findButton(root, label);
  }
  // A missing node counts as disabled, so a false result alone does not show that the button
  // exists.
  static bool isEnabled(const platform::ui::LayoutNode* node) { return node && node->node->enabled; }
  // Presses the node at its centre through the hit testing of the tree it was laid out in.
  static void press(const platform::ui::LayoutNode& root, const platform::ui::LayoutNode* node) {
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(strevio::test::pressAt(root, node));
  }
  static bool hasText(const platform::ui::LayoutNode& root, std::string_view text) {
    return platform::ui::ViewQuery::findText(root, text) != nullptr;
  }

  std::shared_ptr<TarnRecordingCreditsAccountPort> store = std::make_shared<TarnRecordingCreditsAccountPort>();
  std::shared_ptr<TarnRecordingURLOpener> opener = std::make_shared<TarnRecordingURLOpener>();
  std::shared_ptr<TarnRecordingClipboard> clipboard = std::make_shared<TarnRecordingClipboard>();
  platform::ui::FixedTextMeasurer measurer;
};

}  // namespace tarn::test
