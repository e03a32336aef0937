#pragma once
// A view's interest in a store's changes: while it is held, the store's port calls the view back after
// each published change; destroying or cancelling it stops the calls. Move-only.
#include <functional>
#include <utility>

namespace tarn {

class TarnStoreObservation {
 public:
  TarnStoreObservation() = default;
  explicit TarnStoreObservation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  TarnStoreObservation(TarnStoreObservation&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  TarnStoreObservation& operator=(TarnStoreObservation&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  TarnStoreObservation(const TarnStoreObservation&) = delete;
  TarnStoreObservation& operator=(const TarnStoreObservation&) = delete;
  ~TarnStoreObservation() { cancel(); }

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool isActive() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace tarn
