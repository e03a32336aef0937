#pragma once
// The wallet store as the credits views see it: its state as a snapshot, a call after each change, and
// its operations. TarnCreditsAccountStoreAdapter serves the real store, TarnRecordingCreditsAccountPort
// the tests. Main thread only.
#include <functional>

#include "TarnKit/UI/TarnCreditsAccountActions.h"
#include "TarnKit/UI/TarnCreditsAccountSnapshot.h"
#include "TarnKit/UI/TarnStoreObservation.h"

namespace tarn {

class TarnCreditsAccountPort : public TarnCreditsAccountActions {
 public:
  virtual TarnCreditsAccountSnapshot snapshot() const = 0;
  // Calls back on the main thread after published state changed; snapshot() then reads the new state.
  [[nodiscard]] virtual TarnStoreObservation observe(std::function<void()> changed) = 0;
};

}  // namespace tarn
