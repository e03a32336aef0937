#pragma once
// The model catalog store behind the AI settings views' port. The store is not owned: it must outlive
// the adapter (the shared store lives for the process).
#include <memory>

#include "TarnKit/Cloud/TarnAIModelCatalogStore.h"
#include "TarnKit/UI/TarnModelCatalogPort.h"

namespace tarn {

class TarnModelCatalogStoreAdapter final : public TarnModelCatalogPort {
 public:
  explicit TarnModelCatalogStoreAdapter(TarnAIModelCatalogStore& store);
  // Over TarnAIModelCatalogStore::shared(), made on first use (main thread).
  static std::shared_ptr<TarnModelCatalogStoreAdapter> shared();

  TarnAIModelCatalogStore& store() const { return store_; }

  TarnModelCatalogSnapshot snapshot() const override;
  [[nodiscard]] TarnStoreObservation observe(std::function<void()> changed) override;
  asio::awaitable<void> refresh(bool force, bool discoverLocal) override;

 private:
  TarnAIModelCatalogStore& store_;
};

}  // namespace tarn
