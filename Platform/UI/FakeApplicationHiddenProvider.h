#pragma once
// An application whose hidden state a test sets; each change (and each activation) notifies the observers.
#include "Platform/UI/ApplicationHiddenProvider.h"

namespace platform::ui {

class FakeApplicationHiddenProvider : public ApplicationHiddenProvider {
 public:
  bool isHidden() const override { return hidden_; }
  ObserverToken addObserver(std::function<void()> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ObserverToken token) override { observers_.remove(token); }

  void setHidden(bool hidden) {
    hidden_ = hidden;
    observers_.notify();
  }
  void activate() { observers_.notify(); }
  std::size_t observerCount() const { return observers_.size(); }

 private:
  bool hidden_ = false;
  ObserverList<> observers_;
};

}  // namespace platform::ui
