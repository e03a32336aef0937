#pragma once
// A value that an observable object publishes to its subscribers. Every assignment is delivered, also
// one equal to the current value, and subscribers are called with the new value before the field takes
// it: a subscriber uses the value it is given, since value() still holds the old one while it runs.
// A new subscriber is called at once with the current value, so a mirror never starts out of date.
//
// One thread: the owner assigns, subscribes and cancels on its own thread (the main thread for the
// main-thread objects). A subscriber may subscribe, cancel or assign during a delivery; subscribers
// added during a delivery get the next one, cancelled ones get no further call.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <typename T>
class Published {
  struct Entry {
    std::function<void(const T&)> subscriber;
    bool active = true;
  };
  struct Core {
    std::vector<std::shared_ptr<Entry>> entries;
  };

 public:
  // Ends its subscription when cancelled or destroyed; may outlive the published value.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        cancel();
        core_ = std::move(other.core_);
        entry_ = std::move(other.entry_);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
      if (auto entry = entry_.lock()) {
        entry->active = false;
        if (auto core = core_.lock()) {
          std::erase_if(core->entries, [&](const std::shared_ptr<Entry>& e) { return e.get() == entry.get(); });
        }
      }
      entry_.reset();
      core_.reset();
    }

   private:
    friend class Published;
    Subscription(std::weak_ptr<Core> core, std::weak_ptr<Entry> entry)
        : core_(std::move(core)), entry_(std::move(entry)) {}
    std::weak_ptr<Core> core_;
    std::weak_ptr<Entry> entry_;
  };

  explicit Published(T initial) : value_(std::move(initial)), core_(std::make_shared<Core>()) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& value() const { return value_; }

  void set(T newValue) {
    // A copy of the list: a subscriber may change it while it is being called.
    const std::vector<std::shared_ptr<Entry>> entries = core_->entries;
    for (const auto& entry : entries) {
      if (entry->active) entry->subscriber(newValue);
    }
    value_ = std::move(newValue);
  }

  [[nodiscard]] Subscription subscribe(std::function<void(const T&)> subscriber) {
    auto entry = std::make_shared<Entry>();
    entry->subscriber = std::move(subscriber);
    core_->entries.push_back(entry);
    Subscription subscription(core_, entry);
    const T current = value_;
    entry->subscriber(current);
    return subscription;
  }

  std::size_t subscriberCount() const { return core_->entries.size(); }

 private:
  T value_;
  std::shared_ptr<Core> core_;
};

}  // namespace platform
