#pragma once
// The distributed centre over datagram sockets. Each observing process binds one AF_UNIX datagram
// socket, "<pid>-<random>.sock", in the user's rendezvous folder; a post is sent to every socket there.
// - The folder is private: made 0700 and checked to be a directory (not a symbolic link) owned by this
//   user before it is used.
// - Every datagram carries its sender's credentials (SO_PASSCRED); one from another uid is dropped, as is
//   anything that is not a well-formed frame.
// - post() only queues: a sender thread hands frames to the kernel without blocking and without
//   SIGPIPE, waiting a bounded time for a peer whose queue is full. A socket whose process is gone
//   (nobody bound) is removed from the folder when a send finds it so.
// - The receiver thread only queues: handlers run on the main queue.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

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

  // "$XDG_RUNTIME_DIR/veyra-dnc" when XDG_RUNTIME_DIR is an absolute path, else "/tmp/veyra-dnc-<uid>".
  static std::string rendezvousLocation();
  // Creates the folder 0700 when missing and checks it; throws DistributedNotificationError naming the
  // cause when it is a symbolic link, not a directory or another user's.
  static std::string ensureRendezvousFolder(const std::string& folder);

  ObserverToken addObserver(std::string name, Callback callback) override;
  void removeObserver(ObserverToken token) override;
  void post(std::string_view name, std::optional<std::string> object = std::nullopt) override;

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
