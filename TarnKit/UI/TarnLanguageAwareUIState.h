#pragma once
// The base of the state objects of views that follow the interface language by themselves. Every
// language change raises languageRevision by one, a little later on the main queue (never inside the
// posting call, which may come from any thread); a view that reads the revision in its body is built
// again and picks up TarnLanguage::current(). Main thread only, apart from the notification.
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Concurrency/Published.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnLanguageAwareUIState {
 public:
  // Registers for tarnLanguageDidChange on the default notification center.
  TarnLanguageAwareUIState();
  virtual ~TarnLanguageAwareUIState();
  TarnLanguageAwareUIState(const TarnLanguageAwareUIState&) = delete;
  TarnLanguageAwareUIState& operator=(const TarnLanguageAwareUIState&) = delete;

  const platform::Published<int64_t>& languageRevision() const { return languageRevision_; }

  // The language a view with this override shows: the override, else the current interface language.
  // Meant to be read together with languageRevision in the view's body.
  static TarnLanguage resolvedLanguage(std::optional<TarnLanguage> languageOverride) {
    return languageOverride.value_or(TarnLanguage::current());
  }

 private:
  platform::Published<int64_t> languageRevision_{0};
  std::optional<platform::NotificationCenter::ObserverToken> observer_;
  // The callbacks hold this weakly: a change that arrives after destruction does nothing.
  std::shared_ptr<TarnLanguageAwareUIState*> self_;
};

}  // namespace tarn
