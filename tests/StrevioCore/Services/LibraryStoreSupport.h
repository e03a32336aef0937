#pragma once
// Looking at a store's document and holding its write queue from a test.
#include <future>
#include <optional>
#include <string>

#include "Platform/Concurrency/DedicatedSerialQueue.h"
#include "Platform/Files/FileIO.h"
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"

namespace strevio::test {

// The library in the document, or nothing when there is none or it cannot be read.
inline std::optional<PlaybackLibrarySnapshot> documentAt(const std::string& path) {
  if (!platform::FileIO::exists(path)) return std::nullopt;
  return PlaybackLibrarySnapshot::decodeDocument(platform::FileIO::readFile(path));
}

// Holds the queue until released (or destroyed), so that the test decides when queued writes run.
class QueueGate {
 public:
  explicit QueueGate(platform::DedicatedSerialQueue& queue) {
    std::shared_future<void> opened = release_.get_future().share();
    queue.async([opened] { opened.wait(); });
  }
  ~QueueGate() { open(); }
  QueueGate(const QueueGate&) = delete;
  QueueGate& operator=(const QueueGate&) = delete;

  void open() {
    if (isOpen_) return;
    isOpen_ = true;
    release_.set_value();
  }

 private:
  std::promise<void> release_;
  bool isOpen_ = false;
};

}  // namespace strevio::test
