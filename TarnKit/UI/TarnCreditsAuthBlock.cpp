/*
 * Builds the sign-in panel from two sources: the store's snapshot says how far a sign-in has come,
 * and the block's own state_ says which panels are open and what has been typed. Controls call the
 * block's actions, which either change state_ or ask the store to act; the outcome shows when
 * body() runs again. Callbacks and the save task hold the block weakly, so neither a view nor a
 * running save keeps it alive. The typed connection code is wiped from the field whenever it is
 * replaced or handed over.
 */
#include "TarnKit/UI/TarnCreditsAuthBlock.h"

#include <limits>
#include <utility>

#include "Platform/Concurrency/MainTask.h"
#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Design/TarnFlowLayout.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassInputField.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsViewParts.h"

namespace tarn {

using namespace platform::ui;
using namespace TarnCreditsViewParts;

namespace {

// True for empty text as well. Just the six ASCII whitespace bytes count as blank, so a pasted
// non-breaking space makes the text non-blank.
bool isBlank(std::string_view text) {
  for (unsigned char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

std::optional<platform::Url> openableAddress(std::string_view text) {
  auto url = platform::Url::parse(text);
  if (url && TarnURLOpener::isOpenable(*url)) return url;
  return std::nullopt;
}

// Takes its arguments by value because saveConnectionCode() returns before the store answers, and
// references to its locals would dangle. The store is held strongly for the whole wait, the block
// only weakly.
asio::awaitable<void> saveConnectionCodeTask(std::weak_ptr<TarnCreditsAuthBlock> weak,
                                             std::shared_ptr<TarnCreditsAccountPort> store, std::string token,
                                             std::function<void(TarnCreditsAuthBlock&)> onSignedIn) {
  const bool signedIn = co_await store->saveManualToken(std::move(token));
  // The block may be gone by now; then there is nothing to close.
  if (auto block = weak.lock(); block && signedIn) onSignedIn(*block);
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it and plain new is used. Shared
// ownership is required: body() calls shared_from_this(), which throws for a block that no
// shared_ptr owns.
std::shared_ptr<TarnCreditsAuthBlock> TarnCreditsAuthBlock::make(TarnCreditsViewServices services,
                                                                 platform::GraphicsColor accentColor,
                                                                 TarnLanguage language, bool compact) {
  return std::shared_ptr<TarnCreditsAuthBlock>(
      new TarnCreditsAuthBlock(std::move(services), accentColor, language, compact));
}

TarnCreditsAuthBlock::TarnCreditsAuthBlock(TarnCreditsViewServices services, platform::GraphicsColor accentColor,
                                           TarnLanguage language, bool compact)
    : services_(std::move(services)), accentColor_(accentColor), language_(language), compact_(compact) {}

std::string TarnCreditsAuthBlock::t(std::string_view en, std::string_view tr) const {
  return tarnText(en, tr, language_);
}

std::optional<platform::Url> TarnCreditsAuthBlock::verificationAddress(const TarnDeviceSignInStart& start) {
  if (auto url = openableAddress(start.verificationURIComplete)) return url;
  return openableAddress(start.verificationURI);
}

bool TarnCreditsAuthBlock::showsBrowserActivity(const TarnCreditsAccountSnapshot& snapshot) {
  return snapshot.isSigningIn && !snapshot.pendingDeviceSignIn;
}

// Meant for a running sign-in: without a pending device code it gives the browser text, even when
// nothing is running. signInOptions() therefore asks for it only while isSigningIn is set.
std::string TarnCreditsAuthBlock::statusText(const TarnCreditsAccountSnapshot& snapshot) const {
  if (snapshot.pendingDeviceSignIn)
    return t("Waiting for device approval in browser…", "Tarayıcıda cihaz onayı bekleniyor…");
  return t("Complete sign-in in your browser…", "Tarayıcıda oturum açmayı tamamlayın…");
}

// With a host of "h" the English text reads "Paste h connection code (veyra_…)…".
std::string TarnCreditsAuthBlock::connectionCodePlaceholder() const {
  const std::string& host = TarnCreditsDeployment::defaultPortalHost();
  const std::string prefix(connectionCodePrefix);
  return t("Paste " + host + " connection code (" + prefix + "…)…",
           host + " bağlantı kodunu yapıştırın (" + prefix + "…)…");
}

// Decides both whether the Save button is enabled and whether saveConnectionCode() does anything,
// so the two cannot disagree on what counts as empty.
bool TarnCreditsAuthBlock::canSaveConnectionCode() const { return !isBlank(state_.manualTokenInput); }

// Closing a panel leaves the state inside it alone: if the connection-code row was open when the
// other options were folded, it is back with its text when they are unfolded.
void TarnCreditsAuthBlock::toggleReconnectOptions() { state_.showReconnectOptions = !state_.showReconnectOptions; }
void TarnCreditsAuthBlock::toggleOtherOptions() { state_.showOtherOptions = !state_.showOtherOptions; }
void TarnCreditsAuthBlock::toggleManualToken() { state_.showManualToken = !state_.showManualToken; }
// Wipes first because plain assignment may move to a new buffer and leave the earlier code behind
// in freed memory. The argument must not refer to manualTokenInput itself, or it would be wiped
// before it is copied.
void TarnCreditsAuthBlock::setManualTokenInput(const std::string& text) {
  wipe(state_.manualTokenInput);
  state_.manualTokenInput = text;
}

void TarnCreditsAuthBlock::startBrowserSignIn() { services_.store->startOneClickSignIn(); }
void TarnCreditsAuthBlock::startDeviceSignIn() { services_.store->startDeviceSignIn(); }
void TarnCreditsAuthBlock::cancelSignIn() { services_.store->cancelPendingSignIn(); }

void TarnCreditsAuthBlock::openConnectPage() {
  // Reads the store again at the click, since the sign-in may have ended after the button was
  // built; the address is then gone and nothing opens.
  const auto snapshot = services_.store->snapshot();
  if (snapshot.pendingConnectURL && services_.urlOpener) services_.urlOpener->open(*snapshot.pendingConnectURL);
}

void TarnCreditsAuthBlock::copyDeviceCode() {
  const auto snapshot = services_.store->snapshot();
  if (!snapshot.pendingDeviceSignIn) return;
  // An unavailable clipboard is ignored; the button still confirms, as the platform's does.
  if (services_.clipboard) services_.clipboard->copyText(snapshot.pendingDeviceSignIn->userCode);
  state_.copiedCode = true;
}

void TarnCreditsAuthBlock::openVerificationPage() {
  const auto snapshot = services_.store->snapshot();
  if (!snapshot.pendingDeviceSignIn || !services_.urlOpener) return;
  if (auto url = verificationAddress(*snapshot.pendingDeviceSignIn)) services_.urlOpener->open(*url);
}

void TarnCreditsAuthBlock::saveConnectionCode() {
  // Checked again here because the action is public and can run without the button, whose disabled
  // state dates from the last body().
  if (!canSaveConnectionCode()) return;
  // The store trims; the text goes as typed, and the field forgets it at once.
  std::string token = state_.manualTokenInput;
  // Must come after the copy above. As the field is emptied before the store answers, a refused
  // code has to be entered again, in panels that are still open.
  wipe(state_.manualTokenInput);
  platform::MainTask::spawn(
      saveConnectionCodeTask(weak_from_this(), services_.store, std::move(token), [](TarnCreditsAuthBlock& block) {
        // Wiped a second time because the user may have typed into the field again while the save
        // was running; a successful sign-in drops that text too.
        wipe(block.state_.manualTokenInput);
        block.state_.showManualToken = false;
        block.state_.showOtherOptions = false;
        block.state_.showReconnectOptions = false;
      }));
}

View TarnCreditsAuthBlock::signInOptions(const TarnCreditsAccountSnapshot& snapshot) const {
  // body() is const but the buttons change the block, hence the cast; it is sound because make()
  // creates the object non-const. Only the weak pointer goes into the callbacks, so a view that
  // outlives the panel does not own it.
  const auto self = std::const_pointer_cast<TarnCreditsAuthBlock>(shared_from_this());
  const std::weak_ptr<TarnCreditsAuthBlock> weak = self;
  // Turns a member function into a button callback that does nothing once the block is gone.
  auto run = [weak](void (TarnCreditsAuthBlock::*action)()) {
    return [weak, action] {
      if (auto block = weak.lock()) ((*block).*action)();
    };
  };
  const auto glass = [](bool active = false) { return TarnGlassButtonStyle(active).style(); };
  std::vector<View> rows;

  // 1. Browser sign-in.
  const View browserIcon = showsBrowserActivity(snapshot) ? busyIndicator(IndicatorSize::small) : Symbol("safari");
  // Disabled during either kind of sign-in, but the spinner replaces the symbol only for a browser
  // one. With a device code pending the button is disabled and still shows the symbol.
  rows.push_back(Button(HStack({browserIcon, Text(t("Sign In via Browser ↗", "Tarayıcı Üzerinden Giriş Yap ↗"))}, 6),
                        run(&TarnCreditsAuthBlock::startBrowserSignIn), TarnPrimaryButtonStyle().style())
                     .disabled(snapshot.isSigningIn)
                     .identifier("auth.browser"));

  // 2. Progress of the running sign-in.
  if (snapshot.isSigningIn) {
    std::vector<View> progress{
        busyIndicator(IndicatorSize::small),
        tinted(Text(statusText(snapshot)).font(ViewFont::system(11)), TarnGlassTokens::textSecondary, "textSecondary"),
        Spacer()};
    // Offered once the browser sign-in has an address to open. During a device sign-in the device
    // row below has its own Open button, so this one stays away.
    if (!snapshot.pendingDeviceSignIn && snapshot.pendingConnectURL)
      progress.push_back(
          Button(Text(t("Open Browser ↗", "Tarayıcıda Aç ↗")), run(&TarnCreditsAuthBlock::openConnectPage), glass())
              .fixedSize());
    // Shown for browser and device sign-ins alike, since the store cancels whichever is pending.
    progress.push_back(
        Button(Text(t("Cancel", "İptal")), run(&TarnCreditsAuthBlock::cancelSignIn), glass()).fixedSize());
    rows.push_back(HStack(std::move(progress), 8).identifier("auth.progress"));
  }

  // 3. The device code.
  if (snapshot.pendingDeviceSignIn) {
    // Depends on the pending code alone, not on isSigningIn. The reference points into the
    // caller's snapshot, which outlives this call.
    const TarnDeviceSignInStart& device = *snapshot.pendingDeviceSignIn;
    ViewFont codeFont = ViewFont::system(14, 700, ViewFont::Design::monospaced);
    std::vector<View> row{
        Text(device.userCode)
            .font(codeFont)
            .foreground(accentColor_, "accent")
            .padding(platform::EdgeInsets{5, 10, 5, 10})
            .background(
                RoundedRectangle(8, TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2")),
        Button(Text(state_.copiedCode ? t("Copied", "Kopyalandı") : t("Copy", "Kopyala")),
               run(&TarnCreditsAuthBlock::copyDeviceCode), glass())};
    // Uses the same test as openVerificationPage(), so a code without an openable address gets no
    // dead button; the user can still copy it.
    if (verificationAddress(device))
      row.push_back(Button(Text(t("Open ↗", "Aç ↗")), run(&TarnCreditsAuthBlock::openVerificationPage), glass()));
    rows.push_back(HStack(std::move(row), 8).identifier("auth.device"));
  }

  // 4. The other options' toggle.
  rows.push_back(
      plainButton(
          HStack({tinted(Symbol(state_.showOtherOptions ? "chevron.down" : "chevron.right", ViewFont::system(9.5, 600)),
                         TarnGlassTokens::textMuted, "textMuted"),
                  tinted(Text(t("Other sign-in options (Device Code, Connection Code)",
                                "Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)"))
                             .font(ViewFont::system(11, 500)),
                         TarnGlassTokens::textSecondary, "textSecondary"),
                  Spacer()},
                 5),
          run(&TarnCreditsAuthBlock::toggleOtherOptions))
          .identifier("auth.otherOptions"));

  // 5. Device code and connection code.
  if (state_.showOtherOptions) {
    const TarnFlowLayout flow(7, 7);
    // A running sign-in blocks starting a device sign-in, but the connection-code button beside it
    // stays enabled.
    rows.push_back(flow({Button(HStack({Symbol("qrcode"), Text(t("Device Code", "Cihaz Koduyla Bağlan"))}, 6),
                                run(&TarnCreditsAuthBlock::startDeviceSignIn), glass())
                             .disabled(snapshot.isSigningIn)
                             .identifier("auth.deviceCode"),
                         Button(HStack({Symbol("key.fill"), Text(t("Connection Code", "Bağlantı Kodu Gir"))}, 6),
                                run(&TarnCreditsAuthBlock::toggleManualToken), glass(state_.showManualToken))
                             .identifier("auth.connectionCode")}));
    if (state_.showManualToken) {
      // The getter hands out a copy, or an empty string once the block is gone. The setter goes
      // through setManualTokenInput() so that each edit wipes the previous text.
      TextBinding binding{[weak] {
                            auto block = weak.lock();
                            return block ? block->state_.manualTokenInput : std::string();
                          },
                          [weak](const std::string& text) {
                            if (auto block = weak.lock()) block->setManualTokenInput(text);
                          }};
      const View field = tarnGlassInputField(SecureField(connectionCodePlaceholder(), std::move(binding)), 8, 8, 6);
      // The Save button's state is fixed when this view is built, so it follows the typing only as
      // body() is run again.
      rows.push_back(HStack({field.identifier("auth.tokenField"),
                             Button(Text(t("Save", "Kaydet")), run(&TarnCreditsAuthBlock::saveConnectionCode),
                                    TarnPrimaryButtonStyle().style())
                                 .disabled(!canSaveConnectionCode())
                                 .identifier("auth.save")},
                            6));
    }
  }
  return VStack(std::move(rows), 8, HorizontalAlignment::leading);
}

View TarnCreditsAuthBlock::body() const {
  // One snapshot serves the whole build, so the rows cannot show two different moments of the
  // store.
  const auto snapshot = services_.store->snapshot();
  // Goes by the flag alone: signed in without a loaded profile already gives the folded form. In
  // this branch showReconnectOptions is not read, but it keeps its value for the next signed-in
  // layout.
  if (!snapshot.isSignedIn) return VStack({signInOptions(snapshot)}, 8, HorizontalAlignment::leading);
  const std::weak_ptr<TarnCreditsAuthBlock> weak = std::const_pointer_cast<TarnCreditsAuthBlock>(shared_from_this());
  std::vector<View> children{
      plainButton(HStack({tinted(Symbol(state_.showReconnectOptions ? "chevron.down" : "chevron.right",
                                        ViewFont::system(10, 600)),
                                 TarnGlassTokens::textSecondary, "textSecondary"),
                          tinted(Text(t("Switch Account", "Hesap Değiştir")).font(ViewFont::system(11, 500)),
                                 TarnGlassTokens::textSecondary, "textSecondary"),
                          Spacer()},
                         6),
                  [weak] {
                    if (auto block = weak.lock()) block->toggleReconnectOptions();
                  })
          .identifier("auth.switchAccount")};
  // The same rows as when signed out, built from the same state, so panels left open there are
  // open here too.
  if (state_.showReconnectOptions) children.push_back(signInOptions(snapshot));
  return VStack(std::move(children), 8, HorizontalAlignment::leading);
}

}  // namespace tarn
