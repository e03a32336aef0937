#pragma once
// The showcase's account windows: the AI settings card, and the credits sign-in block beside the header pill
// whose click opens the wallet popover, on the stores they are given (the program's shared stores, or stores
// the desktop tests point at loopback fakes). Made while a window host is installed, they open as they are
// shown.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Window.h"
#include "TarnKit/Cloud/TarnAIConfig.h"
#include "TarnKit/UI/TarnAIKeychainAPIKey.h"
#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"
#include "TarnKit/UI/TarnCreditsAuthBlock.h"
#include "TarnKit/UI/TarnCreditsHeaderPill.h"

namespace showcase {

// What the account windows work on.
struct AccountStores {
  tarn::TarnCreditsViewServices credits;
  std::shared_ptr<tarn::TarnModelCatalogPort> catalog;
  // Where the own API key is kept in the keychain.
  std::string keyService;
  std::string keyAccount;
  // The App Store top-up sheet; none where the wallet never asks for it.
  tarn::TarnCreditTopUpSheetRequest::Factory topUpSheet;

  // The program's: the shared wallet store on the built-in gateway, the shared model catalog, the desktop's
  // browser and clipboard, and the showcase's own keychain item.
  static AccountStores program();
};

struct AccountWindows {
  // The AI settings card; its own key goes to the keychain item, the configuration stays in memory.
  std::unique_ptr<platform::shell::Window> aiSettings;
  // The header pill over the sign-in block and the wallet store's last error.
  std::unique_ptr<platform::shell::Window> credits;

  std::shared_ptr<tarn::TarnAIUnifiedSettingsCard> card;
  std::shared_ptr<tarn::TarnCreditsAuthBlock> authBlock;
  std::shared_ptr<tarn::TarnCreditsHeaderPill> pill;
  std::shared_ptr<tarn::TarnAIConfig> config;
  std::shared_ptr<tarn::TarnAIKeychainAPIKey> apiKey;

  std::vector<platform::shell::Window*> all() const { return {aiSettings.get(), credits.get()}; }
};

// Makes and shows both windows; the card and the pill refresh their stores as they come on screen.
AccountWindows openAccountWindows(AccountStores stores);

}  // namespace showcase
