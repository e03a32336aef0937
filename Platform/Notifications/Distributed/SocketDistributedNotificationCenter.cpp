/*
 * Passes notifications between a user's processes as datagrams between sockets that sit in one
 * folder. A post is encoded and queued; a sender thread, started by the first post, lists the
 * folder and hands the frame to the peers it can reach there, this process's own socket included.
 * Adding the first observer opens that socket and starts a receiver thread, which checks the
 * sender's uid, decodes the frame and puts it in an inbox that a main-queue task drains into the
 * callbacks. Separate mutexes guard the observers, the inbox and the outgoing queue. The
 * destructor stops the sender before the receiver.
 */
#include "Platform/Notifications/Distributed/SocketDistributedNotificationCenter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Logging/SystemLog.h"
#include "Platform/Notifications/Distributed/DistributedNotificationFrame.h"

namespace platform {

namespace {

constexpr std::string_view socketSuffix = ".sock";
// How often the sender tries again a peer whose socket queue is full, besides when poll says it has room.
constexpr int peerRetryMilliseconds = 50;
// How long a closing centre goes on sending what its peers have not taken yet.
constexpr auto closingSendLimit = std::chrono::seconds(1);

const SystemLog& log() {
  static const SystemLog instance("com.veyra.notifications", "distributed");
  return instance;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The path has to be shorter than sun_path to keep a closing zero from the memset: with Linux's
// 108 bytes, at most 107.
bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

std::string randomHex() {
  std::random_device device;
  return fmt::format("{:08x}", static_cast<unsigned>(device()));
}

}  // namespace

struct SocketDistributedNotificationCenter::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(std::string folderPath) : folder(std::move(folderPath)) {}

  const std::string folder;

  // Observers; guarded by observersMutex.
  struct Registration {
    std::string name;
    Callback callback;
  };
  mutable std::mutex observersMutex;
  uint64_t nextToken = 1;
  std::map<uint64_t, Registration> registrations;
  int listenSocket = -1;
  int wakeFd = -1;
  std::string listenPath;
  std::thread receiver;

  // Each peer has its own bounded queue that the sender retries whenever the peer has room: a peer
  // that stops reading neither delays the others nor, until its queue overflows, loses anything.
  struct Peer {
    int fd = -1;
    std::deque<std::shared_ptr<const std::string>> pending;
    uint64_t droppedUnlogged = 0;
  };

  // Deliveries waiting for the main queue; guarded by inboxMutex.
  mutable std::mutex inboxMutex;
  std::deque<DistributedNotificationFrame> inbox;
  bool drainQueued = false;
  uint64_t droppedIncoming = 0;
  uint64_t droppedIncomingUnlogged = 0;

  // Outgoing frames; guarded by sendMutex.
  mutable std::mutex sendMutex;
  mutable std::condition_variable sendChanged;
  std::deque<std::shared_ptr<const std::string>> queued;
  bool sending = false;  // the sender holds frames that not every peer has taken
  bool stopping = false;
  uint64_t droppedOutgoing = 0;
  int sendWakeFd = -1;
  std::thread sender;
  // Touched by the sender thread only.
  std::map<std::string, Peer> peers;

  // Called by addObserver with observersMutex held. The fields are set only once the folder,
  // socket and event are ready, so a failure in those leaves listenSocket at -1 and the next
  // addObserver tries again.
  void startListening() {
    ensureRendezvousFolder(folder);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw DistributedNotificationError(fmt::format("Couldn't open a socket: {}", std::strerror(errno)));
    // SO_PASSCRED has the kernel attach the sender's uid to incoming datagrams; fromThisUser
    // refuses one that comes without it.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    // The process id and random digits keep two centres of one process, or a leftover file of a
    // reused id, from sharing a path: 4321-0000beef.sock, say.
    const std::string path = fmt::format("{}/{}-{}{}", folder, ::getpid(), randomHex(), socketSuffix);
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
      ::close(fd);
      throw DistributedNotificationError(fmt::format("The socket path '{}' is too long", path));
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd);
      throw DistributedNotificationError(
          fmt::format("Couldn't listen at '{}': {}", path, FileIO::describeError(error)));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      // bind has already created the socket file, so this failure has to remove it as well as
      // close the socket.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw DistributedNotificationError(fmt::format("Couldn't open an event: {}", std::strerror(error)));
    }
    listenSocket = fd;
    wakeFd = wake;
    listenPath = path;
    receiver = std::thread([self = shared_from_this()] { self->receive(); });
  }

  // Sleeps until a datagram or stop's wake event comes, then reads until recvmsg has nothing left.
  // A datagram that fails a check is skipped without ending the thread.
  void receive() {
    // The extra byte shows up an oversized datagram: 4097 bytes fill the buffer and decode refuses
    // the size, while anything longer is flagged MSG_TRUNC.
    std::vector<char> buffer(DistributedNotificationFrame::maxBytes + 1);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    pollfd fds[2] = {{listenSocket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((fds[1].revents & POLLIN) != 0) return;
      for (;;) {
        iovec vector{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t received = ::recvmsg(listenSocket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0) break;
        if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) continue;
        if (!fromThisUser(message)) continue;
        auto frame = DistributedNotificationFrame::decode(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
        if (!frame) continue;
        queueDelivery(std::move(*frame));
      }
    }
  }

  // Deliveries wait for the main queue in one bounded inbox, drained by one queued task at a time: a
  // busy main thread holds at most the inbox, not one task per datagram received meanwhile.
  void queueDelivery(DistributedNotificationFrame frame) {
    std::lock_guard lock(inboxMutex);
    // When full, the newest frame is the one dropped, unlike a peer's queue, which gives up its
    // oldest.
    if (inbox.size() >= maxPendingDeliveries) {
      ++droppedIncoming;
      ++droppedIncomingUnlogged;
      return;
    }
    inbox.push_back(std::move(frame));
    // A drain already on its way takes this frame too: five frames that arrive before it runs need
    // one task.
    if (drainQueued) return;
    drainQueued = true;
    MainQueue::post([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->drainInbox();
    });
  }

  void drainInbox() {
    std::deque<DistributedNotificationFrame> frames;
    uint64_t dropped = 0;
    {
      std::lock_guard lock(inboxMutex);
      // Swapping and clearing drainQueued under one lock means that a frame is either in this swap
      // or queues a new drain. The callbacks then run with the inbox unlocked, so the receiver
      // isn't held up.
      frames.swap(inbox);
      drainQueued = false;
      std::swap(dropped, droppedIncomingUnlogged);
    }
    if (dropped > 0) {
      log().log(SystemLog::Type::error,
                fmt::format("Dropped {} incoming notifications while the main queue was busy", dropped));
    }
    for (const auto& frame : frames) deliver(frame);
  }

  static bool fromThisUser(msghdr& message) {
    bool sameUser = false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
          header->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred credentials{};
        std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
        sameUser = credentials.uid == ::geteuid();
      } else if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        // Nobody of ours sends descriptors; close any that arrive rather than leak them.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t index = 0; index < count; ++index) {
          int fd = -1;
          std::memcpy(&fd, CMSG_DATA(header) + index * sizeof(int), sizeof fd);
          ::close(fd);
        }
        return false;
      }
    }
    return sameUser;
  }

  // Notes the matching tokens first and looks each up again before its call, so an observer
  // removed by an earlier callback is skipped. The callback is copied out and called without
  // observersMutex, which isn't recursive, so it may add or remove observers.
  void deliver(const DistributedNotificationFrame& frame) {
    std::vector<uint64_t> tokens;
    {
      std::lock_guard lock(observersMutex);
      for (const auto& [token, registration] : registrations)
        if (registration.name == frame.name) tokens.push_back(token);
    }
    const Notification notification{frame.name, frame.object};
    for (const uint64_t token : tokens) {
      Callback callback;
      {
        std::lock_guard lock(observersMutex);
        const auto found = registrations.find(token);
        if (found == registrations.end()) continue;
        callback = found->second.callback;
      }
      callback(notification);
    }
  }

  // Waits for no peer. The event and the sender thread are made by the first post, so a process
  // that only observes has neither. False means closing or a full queue, and only the full queue
  // counts as a drop.
  bool enqueue(std::string frame) {
    std::lock_guard lock(sendMutex);
    if (stopping) return false;
    if (queued.size() >= maxQueuedFrames) {
      ++droppedOutgoing;
      return false;
    }
    queued.push_back(std::make_shared<const std::string>(std::move(frame)));
    if (sendWakeFd < 0) sendWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!sender.joinable()) sender = std::thread([self = shared_from_this()] { self->sendLoop(); });
    wakeSender();
    return true;
  }

  // Under sendMutex.
  void wakeSender() const {
    if (sendWakeFd < 0) return;
    // The event adds up writes until the sender reads it, so several posts may cost one wake-up,
    // and one written before the sender sleeps still wakes it.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(sendWakeFd, &one, sizeof one);
  }

  // Each round takes what was posted, spreads it over the peers' queues, sends what they will
  // take, then sleeps. The mutex is free during the sending, so posts can still be queued. The
  // loop ends when closing with nothing left, or at the closing deadline.
  void sendLoop() {
    std::optional<std::chrono::steady_clock::time_point> closingDeadline;
    for (;;) {
      std::deque<std::shared_ptr<const std::string>> batch;
      bool closing = false;
      {
        std::lock_guard lock(sendMutex);
        batch.swap(queued);
        closing = stopping;
        // Set in the same locked step that empties the queue; otherwise waitUntilSent could see an
        // empty queue and no sending while these frames are still in hand.
        if (!batch.empty()) sending = true;
      }
      if (!batch.empty()) distribute(batch);
      flushPeers();
      const bool idle =
          std::none_of(peers.begin(), peers.end(), [](const auto& peer) { return !peer.second.pending.empty(); });
      {
        std::lock_guard lock(sendMutex);
        // The queue is looked at again because a post may have come in during the flush; it then
        // gets another round before the loop ends.
        if (queued.empty() && idle) {
          sending = false;
          sendChanged.notify_all();
          if (stopping) break;
        }
        closing = stopping;
      }
      if (closing) {
        // The limit runs from the first round that sees the closing, so a peer that never reads
        // holds up stop by about a second.
        if (!closingDeadline) closingDeadline = std::chrono::steady_clock::now() + closingSendLimit;
        if (std::chrono::steady_clock::now() >= *closingDeadline) break;
      }
      waitForRoomOrPosts(idle, closing);
    }
    for (auto& [path, peer] : peers) {
      peer.droppedUnlogged += peer.pending.size();
      logDrops(path, peer);
      ::close(peer.fd);
    }
    peers.clear();
    std::lock_guard lock(sendMutex);
    sending = false;
    sendChanged.notify_all();
  }

  // Sleeps until a post arrives, a waiting peer has room, or the retry time passes.
  void waitForRoomOrPosts(bool idle, bool closing) {
    // Entry 0 is the wake event, which poll ignores when it is -1; the rest are peers with frames
    // waiting, so a peer with nothing to send can't wake the sender.
    std::vector<pollfd> descriptors;
    {
      std::lock_guard lock(sendMutex);
      descriptors.push_back({sendWakeFd, POLLIN, 0});
    }
    for (const auto& [path, peer] : peers)
      if (!peer.pending.empty()) descriptors.push_back({peer.fd, POLLOUT, 0});
    // Without a wake event the sender looks for new posts on the retry time instead.
    const int timeout = idle && !closing && descriptors[0].fd >= 0 ? -1 : peerRetryMilliseconds;
    // Reading sets the event back to zero; left unread, it would make the next poll return at
    // once, over and over.
    if (::poll(descriptors.data(), descriptors.size(), timeout) > 0 && (descriptors[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(descriptors[0].fd, &count, sizeof count);
    }
  }

  // Hands the batch to the queue of every peer now in the folder.
  void distribute(const std::deque<std::shared_ptr<const std::string>>& batch) {
    // The folder is read for each batch, so a process that has just begun to listen is found
    // without registering anywhere; one that starts later misses this batch.
    const std::vector<std::string> listed = listPeers();
    // Peers no longer in the folder are closed, with what they had not taken.
    for (auto iterator = peers.begin(); iterator != peers.end();) {
      if (std::find(listed.begin(), listed.end(), iterator->first) == listed.end()) {
        iterator->second.droppedUnlogged += iterator->second.pending.size();
        logDrops(iterator->first, iterator->second);
        ::close(iterator->second.fd);
        iterator = peers.erase(iterator);
      } else {
        ++iterator;
      }
    }
    for (const std::string& path : listed) {
      Peer* peer = peerFor(path);
      if (peer == nullptr) continue;
      for (const auto& frame : batch) {
        // The oldest goes first: a peer that catches up still gets the latest news.
        if (peer->pending.size() >= maxFramesPerPeer) {
          // Were the limit two, with A and B waiting, C would push out A.
          peer->pending.pop_front();
          ++peer->droppedUnlogged;
          // The peers belong to the sender thread and need no lock, but statistics() reads this
          // total from other threads.
          std::lock_guard lock(sendMutex);
          ++droppedOutgoing;
        }
        peer->pending.push_back(frame);
      }
    }
  }

  // Sends each peer's frames in order until its queue is empty or its socket is full. A full
  // socket leaves the frame at the front for the next round, and the loop moves on to the next
  // peer.
  void flushPeers() {
    for (auto iterator = peers.begin(); iterator != peers.end();) {
      Peer& peer = iterator->second;
      bool gone = false;
      while (!peer.pending.empty()) {
        const std::string& frame = *peer.pending.front();
        if (::send(peer.fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
          peer.pending.pop_front();
          continue;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) break;
        // ECONNREFUSED: the peer's socket is closed, its process gone.
        if (error == ECONNREFUSED || error == ENOTCONN) ::unlink(iterator->first.c_str());
        gone = true;
        break;
      }
      // Held back until the peer has caught up or gone, so a long stall gives one log line instead
      // of one per frame.
      if (gone || peer.pending.empty()) logDrops(iterator->first, peer);
      if (gone) {
        ::close(peer.fd);
        iterator = peers.erase(iterator);
      } else {
        ++iterator;
      }
    }
  }

  static void logDrops(const std::string& path, Peer& peer) {
    if (peer.droppedUnlogged == 0) return;
    log().log(SystemLog::Type::error,
              fmt::format("Dropped {} notifications for the peer at '{}', which was not reading", peer.droppedUnlogged,
                          path));
    peer.droppedUnlogged = 0;
  }

  std::vector<std::string> listPeers() {
    std::vector<std::string> listed;
    // An unsafe folder is never written through; with no folder there is nobody to tell.
    if (!PerUserTemporaryRoot::existingAt(folder)) return listed;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return listed;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string_view name = entry->d_name;
      if (name.empty() || name[0] == '.' || !endsWith(name, socketSuffix)) continue;
      listed.push_back(fmt::format("{}/{}", folder, name));
    }
    ::closedir(directory);
    return listed;
  }

  // The peer's queue with a connected socket, or nullptr; a socket file nobody listens on any more is
  // removed.
  Peer* peerFor(const std::string& path) {
    if (const auto found = peers.find(path); found != peers.end()) return &found->second;
    struct stat info {};
    // lstat doesn't follow links, so a symbolic link fails the socket test even when it points at
    // a socket; another user's socket is passed over too.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return nullptr;
    sockaddr_un address{};
    if (!fillAddress(path, address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (errno == ECONNREFUSED) ::unlink(path.c_str());
      ::close(fd);
      return nullptr;
    }
    // The entry is made only after connect has succeeded, so a peer in the map has an open
    // descriptor, closed wherever its entry is removed.
    Peer& peer = peers[path];
    peer.fd = fd;
    return &peer;
  }

  // Ends the sender while the receiver still reads, so frames for this process's own socket can
  // still be taken. The join is outside sendMutex because the sender needs that lock to finish.
  void stop() {
    {
      std::lock_guard lock(sendMutex);
      stopping = true;
      wakeSender();
      sendChanged.notify_all();
    }
    if (sender.joinable()) sender.join();
    if (sendWakeFd >= 0) ::close(sendWakeFd);
    sendWakeFd = -1;
    if (receiver.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
      receiver.join();
    }
    // Closed only after the receiver has ended, since it polls these descriptors; removing the
    // file keeps other processes from listing this socket.
    if (listenSocket >= 0) {
      ::close(listenSocket);
      ::unlink(listenPath.c_str());
    }
    if (wakeFd >= 0) ::close(wakeFd);
    listenSocket = -1;
    wakeFd = -1;
  }
};

SocketDistributedNotificationCenter::SocketDistributedNotificationCenter(std::string folder)
    : impl_(std::make_shared<Impl>(std::move(folder))) {}

// Impl's own destructor couldn't do this: a running thread holds a shared_ptr to Impl, which keeps
// it alive.
SocketDistributedNotificationCenter::~SocketDistributedNotificationCenter() { impl_->stop(); }

// Takes the first place that qualifies. Processes meet only when they arrive at the same path, so
// they need the same environment. A variable that is empty or relative is passed over.
std::string SocketDistributedNotificationCenter::rendezvousLocation(std::string_view sharedTemporaryFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return fmt::format("{}/veyra-dnc", runtime);
  const std::string shared =
      fmt::format("{}/veyra-dnc-{}", sharedTemporaryFolder, static_cast<unsigned long>(::geteuid()));
  // Anyone may create that name first in a shared folder. Only a folder of our own (or none yet) is
  // taken; otherwise the user's own state folder serves, which nobody else can reach.
  struct stat info {};
  // If lstat fails, only a missing entry will do; if it succeeds, the entry has to be a directory
  // of this user. A symbolic link therefore fails, even one to such a directory.
  if (::lstat(shared.c_str(), &info) != 0 ? errno == ENOENT : S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
    return shared;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return fmt::format("{}/veyra-dnc", state);
  return fmt::format("{}/.cache/veyra-dnc", FilePaths::homeDirectory());
}

std::string SocketDistributedNotificationCenter::ensureRendezvousFolder(const std::string& folder) {
  try {
    // A folder under the home folder may lack its parents yet; they are made private too.
    const std::string parent = FilePaths::deletingLastComponent(folder);
    if (!parent.empty() && !FileIO::exists(parent)) FileIO::createDirectories(parent, 0700);
    return PerUserTemporaryRoot::ensureAt(folder);
  } catch (const FileError& error) {
    // addObserver promises DistributedNotificationError, so file errors are turned into it with
    // their text kept.
    throw DistributedNotificationError(error.what());
  }
}

DistributedNotificationCenter::ObserverToken SocketDistributedNotificationCenter::addObserver(std::string name,
                                                                                              Callback callback) {
  // Holding the lock through startListening means that two threads adding the first observer open
  // one socket, and that deliver can't look for observers until this one is registered.
  std::lock_guard lock(impl_->observersMutex);
  if (impl_->listenSocket < 0) impl_->startListening();
  const uint64_t token = impl_->nextToken++;
  impl_->registrations.emplace(token, Impl::Registration{std::move(name), std::move(callback)});
  return ObserverToken{token};
}

void SocketDistributedNotificationCenter::removeObserver(ObserverToken token) {
  // Tokens start at 1, so the default token erases nothing. The socket stays open after the last
  // observer goes.
  std::lock_guard lock(impl_->observersMutex);
  impl_->registrations.erase(token.value);
}

bool SocketDistributedNotificationCenter::post(std::string_view name, std::optional<std::string> object) {
  const std::size_t objectBytes = object ? object->size() : 0;
  auto frame = DistributedNotificationFrame{std::string(name), std::move(object)}.encoded();
  if (!frame) {
    log().log(
        SystemLog::Type::error,
        fmt::format("Dropped the notification '{}': a {}-byte name with a {}-byte object does not fit in {} bytes",
                    name.substr(0, 200), name.size(), objectBytes, DistributedNotificationFrame::maxBytes));
    return false;
  }
  if (impl_->enqueue(std::move(*frame))) return true;
  log().log(SystemLog::Type::error,
            fmt::format("Dropped the notification '{}': the send queue is full or closed", name.substr(0, 200)));
  return false;
}

SocketDistributedNotificationCenter::Statistics SocketDistributedNotificationCenter::statistics() const {
  Statistics result;
  {
    // The two locks are taken in turn, never together, so the incoming and outgoing figures may be
    // from slightly different moments.
    std::lock_guard lock(impl_->inboxMutex);
    result.droppedIncoming = impl_->droppedIncoming;
    result.pendingDeliveries = impl_->inbox.size();
  }
  std::lock_guard lock(impl_->sendMutex);
  result.droppedOutgoing = impl_->droppedOutgoing;
  result.queuedPosts = impl_->queued.size();
  return result;
}

const std::string& SocketDistributedNotificationCenter::folder() const { return impl_->folder; }

std::optional<std::string> SocketDistributedNotificationCenter::socketPath() const {
  std::lock_guard lock(impl_->observersMutex);
  if (impl_->listenSocket < 0) return std::nullopt;
  return impl_->listenPath;
}

bool SocketDistributedNotificationCenter::waitUntilSent(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->sendMutex);
  // True at once when nothing is pending. Sent means that the peers' sockets took the frames or
  // that they were dropped, not that observers have run.
  return impl_->sendChanged.wait_for(lock, timeout, [&] { return impl_->queued.empty() && !impl_->sending; });
}

}  // namespace platform
