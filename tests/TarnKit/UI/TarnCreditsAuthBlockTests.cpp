/*
 * Drives the sign-in block against a store, a clipboard and an opener that record what they are
 * asked, and compares the laid-out views with the store's snapshot. A test sets the snapshot, lays
 * out the body, presses a node, then reads the recorded calls or lays out again, since a finished
 * layout does not follow later changes. The block also has state of its own: which rows are open,
 * the typed code and the copied mark. Saving a code is asynchronous, so tests drain the main queue
 * for the request to arrive, complete it by hand, and drain again before reading the outcome.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnCreditsAuthBlock.h"
#include "tests/TarnKit/UI/CreditsViewTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using test::drainMainQueue;

class TarnCreditsAuthBlockTests : public test::CreditsViewTest {
 protected:
  std::shared_ptr<TarnCreditsAuthBlock> block(TarnLanguage language = TarnLanguage::en) {
    return TarnCreditsAuthBlock::make(services(), TarnGlassTokens::accentCyan, language, true);
  }
  // Opens the connection-code row and types the text.
  void typeCode(TarnCreditsAuthBlock& b, const std::string& text) {
    // Both calls are toggles, so without these checks a second use on an open row would close it.
    // The failed-save test relies on this when it types two codes in a row.
    if (!b.uiState().showOtherOptions) b.toggleOtherOptions();
    if (!b.uiState().showManualToken) b.toggleManualToken();
    b.setManualTokenInput(text);
  }
};

TEST_F(TarnCreditsAuthBlockTests, SignedOutAndIdleShowsTheBrowserButtonAndTheClosedToggle) {
  auto b = block();
  const LayoutNode root = lay(b->body());
  const LayoutNode* browser = button(root, "Sign In via Browser ↗");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(isEnabled(browser));
  EXPECT_NE(ViewQuery::findSymbol(*browser, "safari"), nullptr);
  EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.progress"), nullptr);
  EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.device"), nullptr);
  EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.switchAccount"), nullptr);
  const LayoutNode* toggle = ViewQuery::findIdentifier(root, "auth.otherOptions");
  ASSERT_NE(toggle, nullptr);
  EXPECT_NE(ViewQuery::findSymbol(*toggle, "chevron.right"), nullptr);
  EXPECT_EQ(button(root, "Device Code"), nullptr);
  press(root, browser);
  // Comparing the whole list also shows that creating and laying out the block asked nothing of
  // the store.
  EXPECT_EQ(store->operations(), std::vector<CreditsOp>{CreditsOp::startOneClickSignIn});
}

TEST_F(TarnCreditsAuthBlockTests, WhatShowsForEveryStoreState) {
  // Every combination of the store's sign-in state and the reconnect toggle, against the rules written out.
  for (int bits = 0; bits < 32; ++bits) {
    // Each bit is one condition, so 0 to 31 covers all five. For example 14 is 2 + 4 + 8: signed
    // out, signing in, device code pending, link known. The options show with progress, Cancel and
    // the device row, but without Open Browser, and the disabled browser button keeps its safari
    // symbol.
    const bool signedInNow = bits & 1, signingIn = bits & 2, devicePending = bits & 4, connectKnown = bits & 8,
               reconnectOpen = bits & 16;
    TarnCreditsAccountSnapshot s;
    s.isSignedIn = signedInNow;
    s.isSigningIn = signingIn;
    if (devicePending) s.pendingDeviceSignIn = device();
    if (connectKnown) s.pendingConnectURL = platform::Url::parse("https://portal.example.com/baglan");
    store->setSnapshot(s);
    auto b = block();
    if (reconnectOpen) b->toggleReconnectOptions();
    const LayoutNode root = lay(b->body());

    // Signed out, the options show whatever the reconnect toggle says; signed in, they stay folded
    // until it is opened.
    const bool options = !signedInNow || reconnectOpen;
    const std::string label = std::to_string(bits);
    EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.switchAccount") != nullptr, signedInNow) << label;
    const LayoutNode* browser = ViewQuery::findIdentifier(root, "auth.browser");
    ASSERT_EQ(browser != nullptr, options) << label;
    EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.progress") != nullptr, options && signingIn) << label;
    EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.device") != nullptr, options && devicePending) << label;
    // A pending device code hides this button even when the link is known, because the device row
    // has an open button of its own.
    EXPECT_EQ(button(root, "Open Browser ↗") != nullptr, options && signingIn && !devicePending && connectKnown)
        << label;
    EXPECT_EQ(button(root, "Cancel") != nullptr, options && signingIn) << label;
    if (browser) {
      EXPECT_EQ(isEnabled(browser), !signingIn) << label;
      // The spinner takes the place of the safari symbol only while a browser sign-in runs. With a
      // device code pending, the button is disabled but keeps its symbol.
      EXPECT_EQ(ViewQuery::findIdentifier(*browser, "busy.small") != nullptr, signingIn && !devicePending) << label;
      EXPECT_EQ(ViewQuery::findSymbol(*browser, "safari") != nullptr, !(signingIn && !devicePending)) << label;
    }
  }
}

TEST_F(TarnCreditsAuthBlockTests, ABrowserSignInSpinsOffersTheBrowserOnceKnownAndCancel) {
  auto b = block();
  // Opens the row holding the Device Code button, so that its disabled state can be checked below.
  b->toggleOtherOptions();
  store->update([](auto& s) { s.isSigningIn = true; });
  LayoutNode root = lay(b->body());
  const LayoutNode* browser = button(root, "Sign In via Browser ↗");
  EXPECT_FALSE(isEnabled(browser));
  EXPECT_NE(ViewQuery::findIdentifier(*browser, "busy.small"), nullptr);
  EXPECT_EQ(ViewQuery::findSymbol(*browser, "safari"), nullptr);
  EXPECT_TRUE(hasText(root, "Complete sign-in in your browser…"));
  EXPECT_EQ(button(root, "Open Browser ↗"), nullptr);
  EXPECT_NE(button(root, "Cancel"), nullptr);
  EXPECT_FALSE(isEnabled(button(root, "Device Code")));

  store->update([](auto& s) { s.pendingConnectURL = platform::Url::parse("https://portal.example.com/baglan?x=1"); });
  // The link arrives after sign-in has started, so the view is laid out again. Node pointers taken
  // from the old tree must not be used after this assignment.
  root = lay(b->body());
  press(root, button(root, "Open Browser ↗"));
  EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://portal.example.com/baglan?x=1"});

  press(root, button(root, "Cancel"));
  EXPECT_EQ(store->count(CreditsOp::cancelPendingSignIn), 1u);
  // Pressing Cancel only sends a request; the test then plays the store's part and clears the
  // state itself.
  store->update([](auto& s) {
    s.isSigningIn = false;
    s.pendingConnectURL.reset();
  });
  root = lay(b->body());
  EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.progress"), nullptr);
  EXPECT_TRUE(isEnabled(button(root, "Sign In via Browser ↗")));
}

TEST_F(TarnCreditsAuthBlockTests, ADeviceSignInShowsTheCodeCopyAndOpen) {
  auto b = block();
  store->update([&](auto& s) {
    s.isSigningIn = true;
    s.pendingDeviceSignIn = device();
    // The link is set on purpose, to show that a pending device code alone keeps Open Browser
    // away.
    s.pendingConnectURL = platform::Url::parse("https://portal.example.com/baglan");
  });
  LayoutNode root = lay(b->body());
  const LayoutNode* browser = button(root, "Sign In via Browser ↗");
  EXPECT_FALSE(isEnabled(browser));
  EXPECT_NE(ViewQuery::findSymbol(*browser, "safari"), nullptr);
  EXPECT_TRUE(hasText(root, "Waiting for device approval in browser…"));
  EXPECT_EQ(button(root, "Open Browser ↗"), nullptr);
  const LayoutNode* code = ViewQuery::findText(root, "ABCD-1234");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->node->colorToken, "accent");
  EXPECT_EQ(code->font.design, ViewFont::Design::monospaced);
  EXPECT_EQ(code->font.size, 14);

  press(root, button(root, "Copy"));
  EXPECT_EQ(clipboard->copies(), std::vector<std::string>{"ABCD-1234"});
  // The mark lives in the block, not in the store, and the button's new label appears only after
  // the next layout.
  EXPECT_TRUE(b->uiState().copiedCode);
  root = lay(b->body());
  EXPECT_EQ(button(root, "Copy"), nullptr);
  press(root, button(root, "Open ↗"));
  EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://portal.example.com/device?code=ABCD-1234"});

  // A later code still reads "Copied": nothing resets it.
  store->update([&](auto& s) { s.pendingDeviceSignIn->userCode = "WXYZ-0000"; });
  EXPECT_NE(button(lay(b->body()), "Copied"), nullptr);

  // The device row follows the pending code whatever isSigningIn says.
  store->update([](auto& s) { s.isSigningIn = false; });
  root = lay(b->body());
  EXPECT_NE(ViewQuery::findIdentifier(root, "auth.device"), nullptr);
  EXPECT_EQ(ViewQuery::findIdentifier(root, "auth.progress"), nullptr);
}

TEST_F(TarnCreditsAuthBlockTests, OnlyWebAddressesWithAHostAreOfferedForVerification) {
  // The complete address is tried first, then the plain one; opened is the address expected to
  // win, or nullopt when neither will do.
  struct Case {
    std::string complete, plain;
    std::optional<std::string> opened;
  };
  // In the third row the javascript address is passed over and the plain http one is used. In the
  // fourth, file and ftp are both turned down, so nothing is offered. In the fifth, the scheme is
  // right but there is no host.
  const std::vector<Case> cases = {
      {"https://a.example/x?c=1", "https://a.example/x", "https://a.example/x?c=1"},
      {"not an address", "https://a.example/x", "https://a.example/x"},
      {"javascript:alert(1)", "http://a.example/x", "http://a.example/x"},
      {"file:///etc/passwd", "ftp://a.example/x", std::nullopt},
      {"https://", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto address = TarnCreditsAuthBlock::verificationAddress(device(c.complete, c.plain));
    EXPECT_EQ(address ? std::optional(address->absoluteString()) : std::nullopt, c.opened) << c.complete;
    auto b = block();
    store->update([&](auto& s) { s.pendingDeviceSignIn = device(c.complete, c.plain); });
    const LayoutNode root = lay(b->body());
    EXPECT_EQ(button(root, "Open ↗") != nullptr, c.opened.has_value()) << c.complete;
    EXPECT_NE(button(root, "Copy"), nullptr);
    // Called for the rows without a usable address too, where no button exists to press. The empty
    // refused list after the loop shows that no unsuitable address was passed on to the opener.
    b->openVerificationPage();
  }
  EXPECT_TRUE(opener->refused().empty());
}

TEST_F(TarnCreditsAuthBlockTests, TheConnectionCodeFieldIsSecureAndSaveNeedsText) {
  auto b = block();
  LayoutNode root = lay(b->body());
  press(root, ViewQuery::findIdentifier(root, "auth.otherOptions"));
  root = lay(b->body());
  const LayoutNode* connection = ViewQuery::findIdentifier(root, "auth.connectionCode");
  ASSERT_NE(connection, nullptr);
  // Kept as a string because the tree it comes from is replaced before the comparison.
  const std::string restingLook = ViewQuery::dump(*connection);
  press(root, connection);
  root = lay(b->body());
  EXPECT_NE(ViewQuery::dump(*ViewQuery::findIdentifier(root, "auth.connectionCode")), restingLook);  // drawn active

  const LayoutNode* field =
      ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->node->secure);
  const std::string& host = TarnCreditsDeployment::defaultPortalHost();
  EXPECT_EQ(field->node->placeholder, "Paste " + host + " connection code (veyra_…)…");
  EXPECT_FALSE(isEnabled(button(root, "Save")));

  for (const std::string blank : {"", "   ", " \n\t "}) {
    // The binding writes into the block's state. The field belongs to the tree in root, so root
    // must stay unassigned until the last set call; the loop lays out temporary trees instead.
    field->node->binding.set(blank);
    EXPECT_FALSE(isEnabled(button(lay(b->body()), "Save"))) << blank.size();
  }
  field->node->binding.set("veyra_secret-token-123");
  root = lay(b->body());
  EXPECT_TRUE(isEnabled(button(root, "Save")));
  // Looks for a middle piece of the typed code, so even a partly masked text in the dump would
  // fail.
  EXPECT_EQ(ViewQuery::dump(root).find("secret-token"), std::string::npos);
  EXPECT_EQ(b->connectionCodePlaceholder(), "Paste " + host + " connection code (veyra_…)…");
  EXPECT_EQ(block(TarnLanguage::tr)->connectionCodePlaceholder(), host + " bağlantı kodunu yapıştırın (veyra_…)…");
}

TEST_F(TarnCreditsAuthBlockTests, ASavedCodeIsHandedOnAsTypedAndWipedAtOnce) {
  auto b = block();
  // Opened so that the check at the end has something to see closing; a successful save folds all
  // three rows.
  b->toggleReconnectOptions();
  typeCode(*b, "  veyra_abc  ");
  b->saveConnectionCode();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::saveManualToken), 1u);
  // The surrounding spaces are kept: blankness decides whether a save may start, but the text
  // itself is not trimmed.
  EXPECT_EQ(store->last(CreditsOp::saveManualToken)->text, "  veyra_abc  ");
  // The field forgets the code as soon as the store has it, before the answer.
  EXPECT_EQ(b->uiState().manualTokenInput, "");
  EXPECT_TRUE(b->uiState().showManualToken);

  // The store's answer is given here by hand, which lets the checks above see the state between
  // request and answer.
  store->last(CreditsOp::saveManualToken)->completion->complete(true);
  drainMainQueue();
  EXPECT_FALSE(b->uiState().showManualToken);
  EXPECT_FALSE(b->uiState().showOtherOptions);
  EXPECT_FALSE(b->uiState().showReconnectOptions);
}

TEST_F(TarnCreditsAuthBlockTests, AFailedSaveLeavesTheRowOpenAndEachPressStartsItsOwnSave) {
  auto b = block();
  typeCode(*b, "veyra_one");
  b->saveConnectionCode();
  typeCode(*b, "veyra_two");
  // The first save is still unanswered, and it neither blocks nor replaces this one. The field was
  // wiped in between, so each request carries only its own text.
  b->saveConnectionCode();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::saveManualToken), 2u);
  EXPECT_EQ(store->calls()[0].text, "veyra_one");
  EXPECT_EQ(store->calls()[1].text, "veyra_two");
  // Only the first save is answered, and with a failure; the rows stay open so that another code
  // can be typed.
  store->calls()[0].completion->complete(false);
  drainMainQueue();
  EXPECT_TRUE(b->uiState().showManualToken);
  EXPECT_TRUE(b->uiState().showOtherOptions);
  // Blank text sends nothing.
  b->setManualTokenInput("   ");
  b->saveConnectionCode();
  drainMainQueue();
  EXPECT_EQ(store->count(CreditsOp::saveManualToken), 2u);
}

TEST_F(TarnCreditsAuthBlockTests, ASaveThatEndsAfterTheBlockIsGoneTouchesNothing) {
  auto b = block();
  typeCode(*b, "veyra_late");
  b->saveConnectionCode();
  // Drained before the block is released, so that the save is already with the store when its
  // owner goes away.
  drainMainQueue();
  std::weak_ptr<TarnCreditsAuthBlock> weak = b;
  b.reset();
  // The running save does not keep the block alive.
  EXPECT_TRUE(weak.expired());
  // The answer now arrives for a block that no longer exists; the completion has to cope with that
  // and must not start another save.
  store->completeAll(true);
  drainMainQueue();
  EXPECT_EQ(store->count(CreditsOp::saveManualToken), 1u);
}

TEST_F(TarnCreditsAuthBlockTests, SignedInFoldsIntoSwitchAccount) {
  store->setSnapshot(signedIn());
  auto b = block();
  LayoutNode root = lay(b->body());
  const LayoutNode* toggle = ViewQuery::findIdentifier(root, "auth.switchAccount");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(hasText(*toggle, "Switch Account"));
  EXPECT_NE(ViewQuery::findSymbol(*toggle, "chevron.right"), nullptr);
  EXPECT_EQ(button(root, "Sign In via Browser ↗"), nullptr);
  press(root, toggle);
  root = lay(b->body());
  EXPECT_NE(ViewQuery::findSymbol(*ViewQuery::findIdentifier(root, "auth.switchAccount"), "chevron.down"), nullptr);
  // The options appear without any change to the snapshot, since the fold is the block's own
  // state.
  EXPECT_NE(button(root, "Sign In via Browser ↗"), nullptr);
  // Texts in order: the toggle first, then the options.
  const auto texts = ViewQuery::texts(root);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Switch Account");
  EXPECT_EQ(texts[1], "Sign In via Browser ↗");
}

TEST_F(TarnCreditsAuthBlockTests, TurkishTextsFollowTheGivenLanguage) {
  auto b = block(TarnLanguage::tr);
  b->toggleOtherOptions();
  store->update([&](auto& s) {
    // Signing in brings up Cancel and the pending device code brings up its row, so the Turkish
    // texts of both can be checked in one layout. The opened options add the last two.
    s.isSigningIn = true;
    s.pendingDeviceSignIn = device();
  });
  const LayoutNode root = lay(b->body());
  for (const char* text :
       {"Tarayıcı Üzerinden Giriş Yap ↗", "Tarayıcıda cihaz onayı bekleniyor…", "İptal", "Kopyala", "Aç ↗",
        "Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)", "Cihaz Koduyla Bağlan", "Bağlantı Kodu Gir"}) {
    EXPECT_TRUE(hasText(root, text)) << text;
  }
  // The language can change on a living block, and the next layout picks it up.
  b->setLanguage(TarnLanguage::en);
  EXPECT_TRUE(hasText(lay(b->body()), "Cancel"));
}

}  // namespace
}  // namespace tarn
