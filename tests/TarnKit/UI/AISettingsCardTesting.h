/*
 * Builds a settings card whose inputs read from and write to the fixture's own fields. A test sets
 * those fields, makes and lays out the card, triggers an action and then inspects the counters and
 * recorded values. The callbacks hold a pointer to the fixture, so a card must not use them after
 * the fixture is gone.
 */
#pragma once
// The shared ground of the AI settings card tests: the credits view ground plus a recording catalog port,
// an application-owned configuration bound into the card, recording key callbacks and a stand-in top-up
// sheet, and small catalog builders.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"
#include "TarnKit/UI/TarnRecordingModelCatalogPort.h"
#include "tests/TarnKit/UI/CreditsViewTesting.h"

namespace tarn::test {

class AISettingsCardTest : public CreditsViewTest {
 protected:
  static constexpr platform::GraphicsColor accent = TarnGlassTokens::accentViolet;

  // The saved-key flag and the two with flags are read once, here, so set them before making a
  // card. The configuration and the success flags are read when a callback runs, so changing them
  // later still affects an existing card.
  TarnAIUnifiedSettingsCard::Inputs inputs(std::optional<TarnLanguage> language = TarnLanguage::en) {
    TarnAIUnifiedSettingsCard::Inputs in;
    in.config = {[this] { return config; },
                 [this](const TarnAIConfig& value) {
                   config = value;
                   ++configWrites;
                 }};
    in.hasSavedAPIKey = hasSavedKey;
    in.onSaveAPIKey = [this](const std::string& key) {
      // The key is recorded even when the save is set to fail, so a test can tell a failed attempt
      // from none.
      savedKeys.push_back(key);
      return saveSucceeds;
    };
    // With the flag off the callback stays empty, which is how the card is told that clearing is
    // not offered.
    if (withClear)
      in.onClearAPIKey = [this] {
        ++clears;
        return clearSucceeds;
      };
    if (withArventa) in.onConnectArventa = [this] { ++arventaConnects; };
    in.accentColor = accent;
    in.language = language;
    in.credits = services();
    in.catalogStore = catalog;
    // The count and the request are recorded when a sheet is asked for, not when its view is
    // drawn. The returned function holds its own copy of the text, so it stays valid after the
    // request is gone.
    in.topUpSheet = [this](const TarnCreditTopUpSheetRequest& request) {
      ++sheetsMade;
      lastRequest = request;
      const std::string text = "Top-up sheet " + std::string(request.language.rawValue());
      return std::function<platform::ui::View()>([text] { return platform::ui::Text(text); });
    };
    return in;
  }
  std::shared_ptr<TarnAIUnifiedSettingsCard> card(std::optional<TarnLanguage> language = TarnLanguage::en) {
    return TarnAIUnifiedSettingsCard::make(inputs(language));
  }
  platform::ui::LayoutNode layCard(const TarnAIUnifiedSettingsCard& c, double width = 620) {
    return lay(c.body(), width, 6000);
  }
  // The result is a bare pointer, so keep the laid-out tree in a variable while using it.
  static const platform::ui::LayoutNode* byId(const platform::ui::LayoutNode& root, std::string_view id) {
    return platform::ui::ViewQuery::findIdentifier(root, id);
  }

  static TarnAIModelSpec model(std::string id, std::string provider, std::string deployment = "cloud") {
    TarnAIModelSpec spec;
    spec.id = id;
    spec.providerId = std::move(provider);
    // The API id is what follows the first slash: a/b gives b. Without a slash, find returns npos,
    // adding 1 wraps to 0, and the whole id is used.
    spec.apiModelId = id.substr(id.find('/') + 1);
    spec.displayName = "Model " + id;
    spec.vendor = "Vendor";
    spec.deployment = std::move(deployment);
    spec.summary.en = "About " + id;
    spec.summary.tr = "Hakkında " + id;
    return spec;
  }
  static TarnAIDiscoveredLocalModel discovered(std::string provider, std::string api) {
    TarnAIDiscoveredLocalModel found;
    // The id has to be joined before provider is moved from on the next line.
    found.id = provider + "/" + api;
    found.providerId = std::move(provider);
    found.apiModelId = api;
    found.displayName = api;
    return found;
  }

  // The test framework creates a new fixture for each test, so the catalog, flags and counters
  // start afresh. Cards made within one test share this catalog.
  std::shared_ptr<TarnRecordingModelCatalogPort> catalog = std::make_shared<TarnRecordingModelCatalogPort>();
  TarnAIConfig config = TarnAIConfig::make(TarnAIProvider::veyraCredits, std::nullopt, std::nullopt);
  int configWrites = 0;
  bool hasSavedKey = false;
  bool saveSucceeds = true;
  bool clearSucceeds = true;
  bool withClear = true;
  bool withArventa = false;
  std::vector<std::string> savedKeys;
  int clears = 0;
  int arventaConnects = 0;
  int sheetsMade = 0;
  std::optional<TarnCreditTopUpSheetRequest> lastRequest;
};

}  // namespace tarn::test
