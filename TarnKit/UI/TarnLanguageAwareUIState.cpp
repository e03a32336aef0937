/*
 * Counts interface language changes in a published revision, through a notification observer that
 * stays registered for the object's lifetime.
 */
#include "TarnKit/UI/TarnLanguageAwareUIState.h"

#include <string>

#include "Platform/Concurrency/MainQueue.h"

namespace tarn {

TarnLanguageAwareUIState::TarnLanguageAwareUIState() : self_(std::make_shared<TarnLanguageAwareUIState*>(this)) {
  std::weak_ptr<TarnLanguageAwareUIState*> weak = self_;
  observer_ = platform::NotificationCenter::defaultCenter().addObserver(
      std::string(tarnLanguageDidChange), [weak](const platform::Notification&) {
        // First onto the main queue (the delivery), then a later main-queue step raises the revision.
        platform::MainQueue::post([weak] {
          platform::MainQueue::post([weak] {
            // Removing the observer does not recall steps already queued, but self_ dies with the
            // object, so lock() then fails. A successful lock keeps only the pointer cell alive,
            // not the object, so destruction must stay on the main thread.
            if (auto self = weak.lock()) {
              TarnLanguageAwareUIState& state = **self;
              state.languageRevision_.set(state.languageRevision_.value() + 1);
            }
          });
        });
      });
}

TarnLanguageAwareUIState::~TarnLanguageAwareUIState() {
  if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(*observer_);
}

}  // namespace tarn
