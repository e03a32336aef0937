/*
 * Turns the language notification into a call posted to the main queue. The handle given to the
 * caller owns the observation, while the notification callback and the queued task hold it weakly,
 * so dropping the handle ends both.
 */
#include "bench/showcase/ShowcaseLanguage.h"

#include <string>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace showcase {

namespace {

// Removes the observation with the handle; a change already queued finds the handle gone and does nothing.
struct LanguageObservation {
  std::function<void()> change;
  platform::NotificationCenter::ObserverToken token;
  ~LanguageObservation() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
};

}  // namespace

std::shared_ptr<void> onLanguageChange(std::function<void()> change) {
  auto observation = std::make_shared<LanguageObservation>();
  observation->change = std::move(change);
  std::weak_ptr<LanguageObservation> weak = observation;
  observation->token = platform::NotificationCenter::defaultCenter().addObserver(
      std::string(tarn::tarnLanguageDidChange), [weak](const platform::Notification&) {
        platform::MainQueue::post([weak] {
          // The lock keeps the observation alive while its change runs, even if that change drops
          // the handle.
          if (const auto kept = weak.lock()) kept->change();
        });
      });
  return observation;
}

}  // namespace showcase
