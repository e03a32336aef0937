#pragma once
// The sign-in panel for the shared credits wallet: browser sign-in, device code and pasted connection code,
// with the running sign-in's progress and a way to cancel it. Signed in, it folds into a "Switch Account"
// toggle that opens the same options. It shows no errors: the store's lastError is its parent's to show.
//
// A state object (make() gives it shared; its tasks hold it weakly) and a body built from the store's
// snapshot on every call. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnCreditsAccountSnapshot.h"
#include "TarnKit/UI/TarnCreditsAuthUIState.h"
#include "TarnKit/UI/TarnCreditsViewServices.h"

namespace tarn {

class TarnCreditsAuthBlock : public std::enable_shared_from_this<TarnCreditsAuthBlock> {
 public:
  // The word the gateway's connection codes begin with, shown in the field's placeholder.
  static constexpr std::string_view connectionCodePrefix = "veyra_";

  static std::shared_ptr<TarnCreditsAuthBlock> make(TarnCreditsViewServices services,
                                                    platform::GraphicsColor accentColor, TarnLanguage language,
                                                    bool compact);

  const TarnCreditsAuthUIState& uiState() const { return state_; }
  TarnLanguage language() const { return language_; }
  // The parent passes a new language; the block has none of its own.
  void setLanguage(TarnLanguage language) { language_ = language; }
  bool isCompact() const { return compact_; }

  // The page the device code row opens: the complete verification address, else the plain one, when it is
  // a web address the browser may open (http or https with a host); none otherwise.
  static std::optional<platform::Url> verificationAddress(const TarnDeviceSignInStart& start);
  // The browser button spins exactly while a browser sign-in runs (no device code pending).
  static bool showsBrowserActivity(const TarnCreditsAccountSnapshot& snapshot);
  std::string statusText(const TarnCreditsAccountSnapshot& snapshot) const;
  std::string connectionCodePlaceholder() const;
  bool canSaveConnectionCode() const;

  // MARK: Actions, as the controls run them.
  void toggleReconnectOptions();
  void toggleOtherOptions();
  void toggleManualToken();
  void setManualTokenInput(const std::string& text);
  void startBrowserSignIn();
  void startDeviceSignIn();
  void cancelSignIn();
  // Opens the running browser sign-in's portal page; nothing without one.
  void openConnectPage();
  void copyDeviceCode();
  void openVerificationPage();
  // Hands the typed code to the store and wipes it from the field at once; on success the panels close.
  void saveConnectionCode();

  platform::ui::View body() const;

 private:
  TarnCreditsAuthBlock(TarnCreditsViewServices services, platform::GraphicsColor accentColor, TarnLanguage language,
                       bool compact);
  std::string t(std::string_view en, std::string_view tr) const;
  platform::ui::View signInOptions(const TarnCreditsAccountSnapshot& snapshot) const;

  TarnCreditsViewServices services_;
  platform::GraphicsColor accentColor_;
  TarnLanguage language_;
  bool compact_;
  TarnCreditsAuthUIState state_;
};

}  // namespace tarn
