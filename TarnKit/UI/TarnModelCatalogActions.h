#pragma once
// What the AI settings views may ask of the model catalog store.
#include <asio.hpp>

namespace tarn {

class TarnModelCatalogActions {
 public:
  virtual ~TarnModelCatalogActions() = default;

  // Synchronises the catalog (force: also when the cache is fresh) and, when asked, finds local models.
  virtual asio::awaitable<void> refresh(bool force, bool discoverLocal) = 0;
};

}  // namespace tarn
