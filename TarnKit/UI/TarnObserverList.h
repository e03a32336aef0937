#pragma once
// The observers of a test port: called at once, in registration order, when the test changes the
// snapshot. Observations may outlive the list. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TarnKit/UI/TarnStoreObservation.h"

namespace tarn {

class TarnObserverList {
 public:
  [[nodiscard]] TarnStoreObservation add(std::function<void()> changed) {
    const uint64_t id = next_++;
    (*entries_)[id] = std::move(changed);
    return TarnStoreObservation([id, weak = std::weak_ptr<Entries>(entries_)] {
      if (auto entries = weak.lock()) entries->erase(id);
    });
  }
  void notify() const {
    // A copy: an observer may cancel or add observations.
    std::vector<std::function<void()>> current;
    for (const auto& [id, observer] : *entries_) current.push_back(observer);
    for (const auto& observer : current) observer();
  }
  std::size_t size() const { return entries_->size(); }

 private:
  using Entries = std::map<uint64_t, std::function<void()>>;
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
  uint64_t next_ = 1;
};

}  // namespace tarn
