#pragma once
// The two ends of a connection the transport has just opened, as numeric addresses and ports.
#include <string>

namespace platform {

struct HttpConnectionEnds {
  std::string peerAddress;
  int peerPort = 0;
  std::string localAddress;
  int localPort = 0;
};

}  // namespace platform
