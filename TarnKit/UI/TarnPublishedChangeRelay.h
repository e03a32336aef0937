#pragma once
// Turns the published fields of a store into one "changed" call for a view. A published field tells its
// subscribers before it takes the new value, so the relay calls back later on the main queue, once for
// any number of changes in between, when every field holds its new value. The subscriptions' first,
// immediate calls are not changes and are not relayed. Main thread only; make it with create().
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Concurrency/Published.h"
#include "TarnKit/UI/TarnStoreObservation.h"

namespace tarn {

class TarnPublishedChangeRelay : public std::enable_shared_from_this<TarnPublishedChangeRelay> {
 public:
  static std::shared_ptr<TarnPublishedChangeRelay> create(std::function<void()> changed);
  explicit TarnPublishedChangeRelay(std::function<void()> changed);

  template <typename T>
  void watch(const platform::Published<T>& field) {
    // Published hands out subscriptions from a non-const field; watching changes nothing in it.
    auto& mutableField = const_cast<platform::Published<T>&>(field);
    auto subscription = std::make_shared<typename platform::Published<T>::Subscription>(
        mutableField.subscribe([weak = weak_from_this()](const T&) {
          if (auto self = weak.lock()) self->schedule();
        }));
    subscriptions_.push_back(std::move(subscription));
  }
  // Starts relaying; changes before this call are not relayed.
  void arm() { armed_ = true; }
  // Ends the subscriptions and drops the callback.
  void stop();

  // An observation that keeps the relay alive and stops it when it ends.
  static TarnStoreObservation observation(std::shared_ptr<TarnPublishedChangeRelay> relay);

 private:
  void schedule();

  std::function<void()> changed_;
  std::vector<std::shared_ptr<void>> subscriptions_;
  bool armed_ = false;
  bool scheduled_ = false;
};

}  // namespace tarn
