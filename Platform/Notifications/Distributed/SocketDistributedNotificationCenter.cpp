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
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Notifications/Distributed/DistributedNotificationFrame.h"

namespace platform {

namespace {

constexpr std::string_view socketSuffix = ".sock";
// Posts waiting for the sender thread beyond this are dropped rather than held without bound.
constexpr std::size_t maxQueuedFrames = 65536;
// How long the sender waits for one peer whose queue is full before it gives that peer up for the batch.
constexpr auto peerStallLimit = std::chrono::seconds(2);

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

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

  // Outgoing frames; guarded by sendMutex.
  mutable std::mutex sendMutex;
  mutable std::condition_variable sendChanged;
  std::deque<std::string> queued;
  bool sending = false;  // the sender holds a batch it has not finished
  bool stopping = false;
  std::thread sender;
  // Touched by the sender thread only.
  std::map<std::string, int> peerSockets;

  void startListening() {
    ensureRendezvousFolder(folder);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw DistributedNotificationError(fmt::format("Couldn't open a socket: {}", std::strerror(errno)));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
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

  void receive() {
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
        MainQueue::post([weak = weak_from_this(), frame = std::move(*frame)] {
          if (auto self = weak.lock()) self->deliver(frame);
        });
      }
    }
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

  void enqueue(std::string frame) {
    std::lock_guard lock(sendMutex);
    if (stopping || queued.size() >= maxQueuedFrames) return;
    queued.push_back(std::move(frame));
    if (!sender.joinable()) sender = std::thread([self = shared_from_this()] { self->sendLoop(); });
    sendChanged.notify_all();
  }

  void sendLoop() {
    for (;;) {
      std::deque<std::string> batch;
      {
        std::unique_lock lock(sendMutex);
        sending = false;
        sendChanged.notify_all();
        sendChanged.wait(lock, [&] { return stopping || !queued.empty(); });
        if (queued.empty()) break;
        batch.swap(queued);
        sending = true;
      }
      sendBatch(batch);
    }
    for (auto& [path, fd] : peerSockets) ::close(fd);
    peerSockets.clear();
  }

  std::vector<std::string> listPeers() {
    std::vector<std::string> peers;
    // An unsafe folder is never written through; with no folder there is nobody to tell.
    if (!PerUserTemporaryRoot::existingAt(folder)) return peers;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return peers;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string_view name = entry->d_name;
      if (name.empty() || name[0] == '.' || !endsWith(name, socketSuffix)) continue;
      peers.push_back(fmt::format("{}/{}", folder, name));
    }
    ::closedir(directory);
    return peers;
  }

  // A connected socket to the peer, or -1; a socket file nobody listens on any more is removed.
  int peerSocket(const std::string& path) {
    if (const auto found = peerSockets.find(path); found != peerSockets.end()) return found->second;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return -1;
    sockaddr_un address{};
    if (!fillAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (errno == ECONNREFUSED) ::unlink(path.c_str());
      ::close(fd);
      return -1;
    }
    peerSockets.emplace(path, fd);
    return fd;
  }

  void forgetPeer(const std::string& path, bool dead) {
    if (const auto found = peerSockets.find(path); found != peerSockets.end()) {
      ::close(found->second);
      peerSockets.erase(found);
    }
    if (dead) ::unlink(path.c_str());
  }

  void sendBatch(const std::deque<std::string>& batch) {
    const std::vector<std::string> peers = listPeers();
    // Sockets of peers no longer in the folder are closed.
    for (auto iterator = peerSockets.begin(); iterator != peerSockets.end();) {
      if (std::find(peers.begin(), peers.end(), iterator->first) == peers.end()) {
        ::close(iterator->second);
        iterator = peerSockets.erase(iterator);
      } else {
        ++iterator;
      }
    }
    for (const std::string& peer : peers) {
      const int fd = peerSocket(peer);
      if (fd < 0) continue;
      const auto deadline = std::chrono::steady_clock::now() + peerStallLimit;
      for (const std::string& frame : batch) {
        if (!sendOne(peer, fd, frame, deadline)) break;
      }
    }
  }

  // False when the peer is given up for the rest of the batch.
  bool sendOne(const std::string& peer, int fd, const std::string& frame, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      if (::send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return true;
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        pollfd descriptor{fd, POLLOUT, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        ::poll(&descriptor, 1, static_cast<int>(wait));
        continue;
      }
      // ECONNREFUSED: the peer's socket is closed, its process gone.
      forgetPeer(peer, error == ECONNREFUSED || error == ENOTCONN);
      return false;
    }
  }

  void stop() {
    {
      std::lock_guard lock(sendMutex);
      stopping = true;
      sendChanged.notify_all();
    }
    if (sender.joinable()) sender.join();
    if (receiver.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
      receiver.join();
    }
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

SocketDistributedNotificationCenter::~SocketDistributedNotificationCenter() { impl_->stop(); }

std::string SocketDistributedNotificationCenter::rendezvousLocation() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return fmt::format("{}/veyra-dnc", runtime);
  return fmt::format("/tmp/veyra-dnc-{}", static_cast<unsigned long>(::geteuid()));
}

std::string SocketDistributedNotificationCenter::ensureRendezvousFolder(const std::string& folder) {
  try {
    return PerUserTemporaryRoot::ensureAt(folder);
  } catch (const FileError& error) {
    throw DistributedNotificationError(error.what());
  }
}

DistributedNotificationCenter::ObserverToken SocketDistributedNotificationCenter::addObserver(std::string name,
                                                                                              Callback callback) {
  std::lock_guard lock(impl_->observersMutex);
  if (impl_->listenSocket < 0) impl_->startListening();
  const uint64_t token = impl_->nextToken++;
  impl_->registrations.emplace(token, Impl::Registration{std::move(name), std::move(callback)});
  return ObserverToken{token};
}

void SocketDistributedNotificationCenter::removeObserver(ObserverToken token) {
  std::lock_guard lock(impl_->observersMutex);
  impl_->registrations.erase(token.value);
}

void SocketDistributedNotificationCenter::post(std::string_view name, std::optional<std::string> object) {
  auto frame = DistributedNotificationFrame{std::string(name), std::move(object)}.encoded();
  if (frame) impl_->enqueue(std::move(*frame));
}

const std::string& SocketDistributedNotificationCenter::folder() const { return impl_->folder; }

std::optional<std::string> SocketDistributedNotificationCenter::socketPath() const {
  std::lock_guard lock(impl_->observersMutex);
  if (impl_->listenSocket < 0) return std::nullopt;
  return impl_->listenPath;
}

bool SocketDistributedNotificationCenter::waitUntilSent(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->sendMutex);
  return impl_->sendChanged.wait_for(lock, timeout, [&] { return impl_->queued.empty() && !impl_->sending; });
}

}  // namespace platform
