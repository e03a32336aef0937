#pragma once
// The distributed centre over datagram sockets. Each observing process binds one AF_UNIX datagram
// socket, "<pid>-<random>.sock", in the user's rendezvous folder; a post is sent to every socket there.
// - The folder is private: made 0700 and checked to be a directory (not a symbolic link) owned by this
//   user before it is used.
// - Every datagram carries its sender's credentials (SO_PASSCRED); one from another uid is dropped, as is
//   anything that is not a well-formed frame.
// - post() only queues: a sender thread hands frames to the kernel without blocking and without
//   SIGPIPE. Each peer has its own bounded queue, retried when the peer has room, so a peer that stops
//   reading delays no other; when its queue overflows its oldest frames go, counted and logged. A
//   socket whose process is gone (nobody bound) is removed from the folder when a send finds it so.
// - The receiver thread only queues, into one bounded inbox that the main queue drains: handlers run
//   on the main queue, and what a busy main thread cannot take beyond the inbox is counted and logged.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"

namespace platform {

class SocketDistributedNotificationCenter final : public DistributedNotificationCenter {
 public:
  // Uses the folder as the rendezvous folder; touches nothing until the first observer or post.
  explicit SocketDistributedNotificationCenter(std::string folder);
  // Sends what is still queued (bounded), stops both threads and removes this process's socket.
  ~SocketDistributedNotificationCenter() override;
  SocketDistributedNotificationCenter(const SocketDistributedNotificationCenter&) = delete;
  SocketDistributedNotificationCenter& operator=(const SocketDistributedNotificationCenter&) = delete;

  // Posts waiting for the sender thread; beyond them post() drops and reports false.
  static constexpr std::size_t maxQueuedFrames = 2048;
  // Frames waiting for one peer; beyond them that peer's oldest are dropped.
  static constexpr std::size_t maxFramesPerPeer = 2048;
  // Notifications received and waiting for the main queue; beyond them new ones are dropped.
  static constexpr std::size_t maxPendingDeliveries = 2048;

  // "$XDG_RUNTIME_DIR/veyra-dnc" when XDG_RUNTIME_DIR is an absolute path, else
  // "<shared temporary folder>/veyra-dnc-<uid>" unless something that is not this user's folder stands
  // there (another user made it first), and then "$XDG_STATE_HOME/veyra-dnc" (absolute) or
  // "~/.cache/veyra-dnc".
  static std::string rendezvousLocation(std::string_view sharedTemporaryFolder = "/tmp");
  // Creates the folder 0700 (and missing parents 0700) when missing and checks it; throws DistributedNotificationError
  // naming the cause when it is a symbolic link, not a directory or another user's.
  static std::string ensureRendezvousFolder(const std::string& folder);

  ObserverToken addObserver(std::string name, Callback callback) override;
  void removeObserver(ObserverToken token) override;
  bool post(std::string_view name, std::optional<std::string> object = std::nullopt) override;

  struct Statistics {
    // Received, but the inbox was full.
    uint64_t droppedIncoming = 0;
    // Refused by post() for a full queue, or pushed out of a peer's full queue.
    uint64_t droppedOutgoing = 0;
    std::size_t pendingDeliveries = 0;
    std::size_t queuedPosts = 0;
  };
  Statistics statistics() const;

  const std::string& folder() const;
  // This process's socket once an observer was added.
  std::optional<std::string> socketPath() const;
  // Waits (up to the timeout) until every post queued so far was handed to the kernel or dropped.
  bool waitUntilSent(std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
