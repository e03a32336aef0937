/*
 * Logs each refresh with its two flags, then suspends it on a completion shared with the log.
 */
#include "TarnKit/UI/TarnRecordingModelCatalogPort.h"

namespace tarn {

asio::awaitable<void> TarnRecordingModelCatalogPort::refresh(bool force, bool discoverLocal) {
  auto completion = std::make_shared<TarnControlledCompletion>();
  calls_.push_back({.force = force, .discoverLocal = discoverLocal, .completion = completion});
  co_await completion->wait();
}

}  // namespace tarn
