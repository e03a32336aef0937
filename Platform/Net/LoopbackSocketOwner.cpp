#include "Platform/Net/LoopbackSocketOwner.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::LoopbackSocketOwner {

namespace {

// An address as the kernel lists it: each 32-bit word of the address in memory order, printed as a
// host-order hexadecimal number.
std::string listedWords(const void* address, std::size_t bytes) {
  std::string text;
  for (std::size_t offset = 0; offset < bytes; offset += 4) {
    uint32_t word = 0;
    std::memcpy(&word, static_cast<const unsigned char*>(address) + offset, 4);
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", word);
    text += buffer;
  }
  return text;
}

std::string listedEnd(const std::string& words, int port) {
  char buffer[6];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(port) & 0xFFFFu);
  return words + ":" + buffer;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The uid column of the line whose local end is `local` and remote end is `remote`.
std::optional<uid_t> uidInTable(const char* path, const std::string& local, const std::string& remote) {
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);  // the column heads
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localEnd, remoteEnd, state, queues, timer, retransmits;
    long long uid = -1;
    if (!(fields >> slot >> localEnd >> remoteEnd >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (upper(localEnd) == local && upper(remoteEnd) == remote && uid >= 0) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uid_t> ownerOfPeer(const HttpConnectionEnds& ends) {
  in_addr peer{};
  in_addr ours{};
  if (inet_pton(AF_INET, ends.peerAddress.c_str(), &peer) != 1 ||
      inet_pton(AF_INET, ends.localAddress.c_str(), &ours) != 1)
    return std::nullopt;
  // The server's side of our connection: bound to the peer end, connected to our end.
  if (auto uid = uidInTable("/proc/net/tcp", listedEnd(listedWords(&peer, 4), ends.peerPort),
                            listedEnd(listedWords(&ours, 4), ends.localPort)))
    return uid;
  // A dual-stack listener lists IPv4 connections under their IPv4-mapped IPv6 addresses.
  in6_addr mappedPeer{};
  in6_addr mappedOurs{};
  if (inet_pton(AF_INET6, ("::ffff:" + ends.peerAddress).c_str(), &mappedPeer) != 1 ||
      inet_pton(AF_INET6, ("::ffff:" + ends.localAddress).c_str(), &mappedOurs) != 1)
    return std::nullopt;
  return uidInTable("/proc/net/tcp6", listedEnd(listedWords(&mappedPeer, 16), ends.peerPort),
                    listedEnd(listedWords(&mappedOurs, 16), ends.localPort));
}

bool peerIsOwnLoopbackSocket(const HttpConnectionEnds& ends) {
  if (ends.peerAddress != "127.0.0.1") return false;
  const std::optional<uid_t> owner = ownerOfPeer(ends);
  return owner && *owner == ::geteuid();
}

}  // namespace platform::LoopbackSocketOwner
