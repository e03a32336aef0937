#pragma once
// The handlers registered with a provider, by token. Notifying calls a snapshot of them, so a handler may
// register or remove handlers (itself included) while it runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::ui {

using ObserverToken = std::uint64_t;

template <typename... Args>
class ObserverList {
 public:
  ObserverToken add(std::function<void(Args...)> handler) {
    const ObserverToken token = ++last_;
    handlers_.emplace_back(token, std::move(handler));
    return token;
  }
  void remove(ObserverToken token) {
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }
  void notify(Args... args) const {
    const auto snapshot = handlers_;
    for (const auto& entry : snapshot)
      if (contains(entry.first)) entry.second(args...);
  }
  std::size_t size() const { return handlers_.size(); }

 private:
  bool contains(ObserverToken token) const {
    for (const auto& entry : handlers_)
      if (entry.first == token) return true;
    return false;
  }
  ObserverToken last_ = 0;
  std::vector<std::pair<ObserverToken, std::function<void(Args...)>>> handlers_;
};

}  // namespace platform::ui
