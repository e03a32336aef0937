#pragma once
// The mark of a bridge session folder that is in use: an exclusive flock on "<folder>/.session.lock",
// held by the bridge for as long as the session lives. The kernel drops it when the holder exits, however
// it exits, so the stale-folder sweep of any process can tell a live session from a leftover one by
// whether the lock is still held, rather than by a folder date that does not change while passes write
// into the subfolders.
#include <optional>
#include <string>

namespace strevio {

class BridgeSessionLock {
 public:
  static constexpr const char* fileName = ".session.lock";

  // Creates the lock file in the folder and takes the lock; nullopt when either fails.
  static std::optional<BridgeSessionLock> acquire(const std::string& folder);
  // Whether some open file (in this process or another) holds the folder's lock.
  static bool isHeld(const std::string& folder);

  BridgeSessionLock(BridgeSessionLock&& other) noexcept;
  BridgeSessionLock& operator=(BridgeSessionLock&& other) noexcept;
  BridgeSessionLock(const BridgeSessionLock&) = delete;
  BridgeSessionLock& operator=(const BridgeSessionLock&) = delete;
  // Releases the lock.
  ~BridgeSessionLock();

 private:
  explicit BridgeSessionLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace strevio
