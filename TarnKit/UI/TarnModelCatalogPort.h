#pragma once
// The model catalog store as the AI settings views see it: a snapshot, a call after each change, and its
// operation. TarnModelCatalogStoreAdapter serves the real store, TarnRecordingModelCatalogPort the tests.
// Main thread only.
#include <functional>

#include "TarnKit/UI/TarnModelCatalogActions.h"
#include "TarnKit/UI/TarnModelCatalogSnapshot.h"
#include "TarnKit/UI/TarnStoreObservation.h"

namespace tarn {

class TarnModelCatalogPort : public TarnModelCatalogActions {
 public:
  virtual TarnModelCatalogSnapshot snapshot() const = 0;
  // Calls back on the main thread after published state changed; snapshot() then reads the new state.
  [[nodiscard]] virtual TarnStoreObservation observe(std::function<void()> changed) = 0;
};

}  // namespace tarn
