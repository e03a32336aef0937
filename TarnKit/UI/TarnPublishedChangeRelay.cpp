/*
 * Merges bursts of published changes into one later callback. Watched fields call schedule(),
 * which keeps at most one main-queue step pending, and stop() silences a step already posted.
 */
#include "TarnKit/UI/TarnPublishedChangeRelay.h"

#include "Platform/Concurrency/MainQueue.h"

namespace tarn {

std::shared_ptr<TarnPublishedChangeRelay> TarnPublishedChangeRelay::create(std::function<void()> changed) {
  return std::make_shared<TarnPublishedChangeRelay>(std::move(changed));
}

TarnPublishedChangeRelay::TarnPublishedChangeRelay(std::function<void()> changed) : changed_(std::move(changed)) {}

void TarnPublishedChangeRelay::stop() {
  armed_ = false;
  subscriptions_.clear();
  changed_ = nullptr;
}

TarnStoreObservation TarnPublishedChangeRelay::observation(std::shared_ptr<TarnPublishedChangeRelay> relay) {
  // This closure holds the strong reference; subscriptions and posted steps hold only weak ones.
  return TarnStoreObservation([relay = std::move(relay)] { relay->stop(); });
}

void TarnPublishedChangeRelay::schedule() {
  if (!armed_ || scheduled_) return;
  scheduled_ = true;
  platform::MainQueue::post([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the callback runs, so a change made inside it posts a new step instead of
    // being lost.
    self->scheduled_ = false;
    if (!self->armed_ || !self->changed_) return;
    // A copy: the callback may cancel the observation that owns it.
    auto changed = self->changed_;
    changed();
  });
}

}  // namespace tarn
