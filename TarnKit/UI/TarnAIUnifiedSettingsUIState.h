#pragma once
// The AI settings card's own state: the search and filter of the all-models list, the own-key input and
// its feedback line, and which sections are open. Starts empty and collapsed each time the card is made;
// nothing is persisted. Main thread only.
#include <optional>
#include <string>

#include "TarnKit/UI/TarnAIModelFilterCategory.h"
#include "TarnKit/UI/TarnLanguageAwareUIState.h"

namespace tarn {

class TarnAIUnifiedSettingsUIState final : public TarnLanguageAwareUIState {
 public:
  TarnAIUnifiedSettingsUIState() = default;
  // The key input leaves no copy behind.
  ~TarnAIUnifiedSettingsUIState() override;

  // The line under the key field, resolved when the action ran; an error shows in the danger colour.
  struct KeyFeedback {
    std::string text;
    bool isError = false;
    friend bool operator==(const KeyFeedback&, const KeyFeedback&) = default;
  };

  std::string searchQuery;
  TarnAIModelFilterCategory selectedCategory = TarnAIModelFilterCategory::all;
  std::string apiKeyInput;
  std::optional<KeyFeedback> apiKeyFeedback;
  bool showBudgetEditor = false;
  bool showAllModels = false;
  bool showOwnKeySection = false;
  bool showAdvancedSettings = false;

  // Empties the key input, overwriting its characters first.
  void wipeAPIKeyInput();
};

}  // namespace tarn
