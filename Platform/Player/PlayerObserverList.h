#pragma once
// The observers of one kind of player event. Each observer is called until its observation ends; an
// observer may end its own or another observation while it is called. One thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Player/PlayerObservation.h"

namespace platform {

template <typename... Args>
class PlayerObserverList {
  struct Entry {
    std::function<void(Args...)> observer;
    bool active = true;
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

 public:
  PlayerObserverList() : entries_(std::make_shared<Entries>()) {}

  [[nodiscard]] PlayerObservation add(std::function<void(Args...)> observer) {
    auto entry = std::make_shared<Entry>();
    entry->observer = std::move(observer);
    entries_->push_back(entry);
    std::weak_ptr<Entries> weakEntries = entries_;
    std::weak_ptr<Entry> weakEntry = entry;
    return PlayerObservation([weakEntries, weakEntry] {
      auto entry = weakEntry.lock();
      if (!entry) return;
      entry->active = false;
      if (auto entries = weakEntries.lock()) {
        std::erase_if(*entries, [&](const std::shared_ptr<Entry>& e) { return e == entry; });
      }
    });
  }

  void notify(Args... args) const {
    const Entries snapshot = *entries_;
    for (const auto& entry : snapshot) {
      if (entry->active) entry->observer(args...);
    }
  }

  std::size_t size() const { return entries_->size(); }

 private:
  std::shared_ptr<Entries> entries_;
};

}  // namespace platform
