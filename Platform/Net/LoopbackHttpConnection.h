#pragma once
// One accepted connection of the blocking loopback HTTP server, as a descriptor: bounded reads of the
// request head, writes that never raise SIGPIPE, and the close after an answer. Free of coroutines.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class LoopbackHttpConnection {
 public:
  // Receive and send time-outs of the connection (seconds, fractions kept).
  static void setTimeouts(int fd, double seconds);
  // Appends the bytes that have already arrived, up to maxBytes in the buffer in all, without waiting.
  // False when the peer closed or failed: nothing more will come.
  static bool readAvailable(int fd, std::string& buffer, std::size_t maxBytes);
  // Writes every byte unless the peer fails or a write makes no progress.
  static void writeAll(int fd, std::string_view bytes);
  // Stops sending, drops a bounded amount of what the peer already sent (so that unread request bytes
  // do not turn the close into a reset that destroys the answer on its way), closes.
  static void closeAfterAnswer(int fd);
};

}  // namespace platform
