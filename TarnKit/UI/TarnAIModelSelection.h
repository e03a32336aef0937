#pragma once
// The rules by which the AI settings card turns the merged model rows into choices: the quick-pick tiles'
// rows, which row the configuration selects, the active model's title, the configuration a chosen row or
// provider tile writes, and the labels and tints of a model row's chips. Pure functions of their inputs.
//
// A catalog comes from the network, so an address built from it is used only when it may carry the user's
// own key (https, or http on a loopback host); otherwise the built-in address of that kind of row is used.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/GraphicsColor.h"
#include "TarnKit/Cloud/TarnAIConfig.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnAIModelFilterCategory.h"
#include "TarnKit/UI/TarnUnifiedModelRowItem.h"

namespace tarn {

class TarnAIModelSelection {
 public:
  TarnAIModelSelection() = delete;

  using Rows = std::vector<TarnUnifiedModelRowItem>;

  // A colour with the token name that queries see ("accent" for the card's accent colour).
  struct Tint {
    platform::GraphicsColor color;
    std::string token;
  };
  struct Chip {
    std::string text;
    Tint tint;
  };

  enum class QuickPick { automatic, fast, best, local };
  static constexpr QuickPick quickPicks[] = {QuickPick::automatic, QuickPick::fast, QuickPick::best, QuickPick::local};
  // The catalog ids a tile tries, in order.
  static std::vector<std::string_view> candidates(QuickPick pick);

  // The first candidate (in candidate order) that equals a row's id or apiModelId, ignoring case.
  static const TarnUnifiedModelRowItem* pickRow(const Rows& rows, const std::vector<std::string_view>& candidates);
  // The tile's row: for the local tile the first installed local row, else its candidates.
  static const TarnUnifiedModelRowItem* tileRow(const Rows& rows, QuickPick pick);

  // The configured model (trimmed, lower-cased) equals the row's apiModelId, id or Ollama tag, ignoring case.
  static bool isRowSelected(const TarnUnifiedModelRowItem& row, std::string_view configuredModel);
  // The first selected row's name; else the configured model as stored; else "Veyra Auto".
  static std::string activeModelTitle(const Rows& rows, const std::string& configuredModel);

  // The whole configuration choosing the row writes (the current one decides only whether the gateway is
  // in use).
  static TarnAIConfig configForRow(const TarnUnifiedModelRowItem& row, const TarnAIConfig& current,
                                   const TarnAIModelCatalogDocument& document);
  // A provider tile's configuration: the provider's default address and model.
  static TarnAIConfig configForProvider(TarnAIProvider provider);
  // The filter a provider tile selects.
  static TarnAIModelFilterCategory categoryForProvider(TarnAIProvider provider, bool hasDiscoveredLocalModels);

  // https, or http on a loopback host: where an own key may be sent.
  static bool mayCarryOwnKey(std::string_view endpoint);

  // MARK: A model row's chips.
  static std::string priceTier(const TarnUnifiedModelRowItem& row, TarnLanguage language);
  static Tint priceTierTint(const TarnUnifiedModelRowItem& row);
  // "8+ GB RAM" in the memory fit's colour, or the local size, or nothing.
  static std::optional<Chip> memoryChip(const TarnUnifiedModelRowItem& row);
  static std::optional<Chip> capabilityChip(const TarnUnifiedModelRowItem& row, TarnLanguage language,
                                            platform::GraphicsColor accent);

  // Where the LM Studio server answers when the catalog names no provider for a local row.
  static constexpr std::string_view localServerBase = "http://127.0.0.1:1234/v1";
  static constexpr std::string_view localChatPath = "/chat/completions";
};

}  // namespace tarn
