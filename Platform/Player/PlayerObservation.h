#pragma once
// A registered observer of a player or an item: it stays registered until the observation is cancelled
// or destroyed. Cancelling is idempotent, and an observation may outlive what it observes.
#include <functional>
#include <utility>

namespace platform {

class PlayerObservation {
 public:
  PlayerObservation() = default;
  explicit PlayerObservation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  PlayerObservation(PlayerObservation&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  PlayerObservation& operator=(PlayerObservation&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  PlayerObservation(const PlayerObservation&) = delete;
  PlayerObservation& operator=(const PlayerObservation&) = delete;
  ~PlayerObservation() { cancel(); }

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool isActive() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace platform
