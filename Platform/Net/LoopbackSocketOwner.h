#pragma once
// Who holds the far end of a TCP connection to this machine: the owner (uid) of the server's socket,
// read from /proc/net/tcp (and /proc/net/tcp6 for a dual-stack listener). Lets a client send a
// credential to a loopback port only when the program on it runs as the same user.
#include <sys/types.h>

#include <optional>

#include "Platform/Net/HttpConnectionEnds.h"

namespace platform::LoopbackSocketOwner {

// The uid of the socket bound to the connection's peer end whose own peer is our end; none when the
// peer is not an IPv4 address of this machine or the socket is not listed.
std::optional<uid_t> ownerOfPeer(const HttpConnectionEnds& ends);

// True only when the connection's peer is 127.0.0.1 held by the effective user of this process.
bool peerIsOwnLoopbackSocket(const HttpConnectionEnds& ends);

}  // namespace platform::LoopbackSocketOwner
