#pragma once
// Layer time in seconds: when an added animation begins, and the time the renderer presents by default. It runs
// on the steady clock; tests and snapshots set it (for this thread) to a time of their own.
#include <functional>

namespace platform::ui {

class LayerClock {
 public:
  static double now();

  // Makes now() read the given function on this thread while it lives.
  class Override {
   public:
    explicit Override(std::function<double()> source);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    std::function<double()> previous_;
  };
};

}  // namespace platform::ui
