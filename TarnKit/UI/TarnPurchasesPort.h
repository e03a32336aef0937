#pragma once
// The App Store billing store as the top-up views see it: a snapshot, a call after each change, and its
// operations. TarnPurchasesStoreAdapter serves the real store, TarnRecordingPurchasesPort the tests.
// Main thread only.
#include <functional>

#include "TarnKit/UI/TarnPurchasesActions.h"
#include "TarnKit/UI/TarnPurchasesSnapshot.h"
#include "TarnKit/UI/TarnStoreObservation.h"

namespace tarn {

class TarnPurchasesPort : public TarnPurchasesActions {
 public:
  virtual TarnPurchasesSnapshot snapshot() const = 0;
  // Calls back on the main thread after published state changed; snapshot() then reads the new state.
  [[nodiscard]] virtual TarnStoreObservation observe(std::function<void()> changed) = 0;
};

}  // namespace tarn
