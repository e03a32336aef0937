#pragma once
// The one-shot HTTP server of the browser sign-in, on 127.0.0.1 only: it waits for the portal to send
// the browser back with an authorization code. Blocking; run it off the main thread. It serves a
// bounded number of connections side by side, so that idle or slow ones (another local process, or a
// browser's spare connections) cannot hold back the callback. Every wait is bounded: the sign-in
// deadline, a first-byte time, a pause between bytes and a total time to read one request head, a send
// time-out on each connection. A head that has no line end by its deadline is closed unanswered, never
// parsed in part. Writes never raise SIGPIPE.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnLoopbackCallbackHit.h"
#include "TarnKit/Cloud/TarnLoopbackCancelSignal.h"

namespace tarn {

class TarnLoopbackHTTP {
 public:
  struct Listener {
    int fd = -1;
    uint16_t port = 0;
  };

  struct Limits {
    // A connection that sends nothing for this long is closed: browsers open spare ones.
    double firstByteSeconds = 2;
    // The longest pause between the bytes of a request, and the send time-out of each connection.
    double socketTimeoutSeconds = 5;
    // The whole time one request head may take to arrive, however slowly its bytes come.
    double requestReadSeconds = 60;
    // Connections served side by side; further ones wait in the listening queue for a free place.
    std::size_t maxConnections = 64;
  };

  // A listening socket on 127.0.0.1 with a port the system picks. Throws TarnCreditsError::signInFailed.
  static Listener bindEphemeralLoopback();
  // The request target of the first line, read in at most 8192 bytes and within readSeconds; none
  // when nothing usable arrived, or the line had not ended by then.
  static std::optional<std::string> readRequestTarget(int fd, double readSeconds);
  // Writes every byte unless the peer fails or a write makes no progress; never raises SIGPIPE.
  static void writeRawResponse(int fd, std::string_view text);
  // Serves the listening socket until the callback arrives, fails, the deadline passes or the signal
  // fires. The listening socket stays open; a hit's connection belongs to the caller.
  static std::variant<TarnLoopbackCallbackHit, TarnCreditsError> blockingAcceptLoop(
      int listenFD, const std::string& expectedState, double timeoutSeconds, TarnLoopbackCancelSignal& cancelSignal,
      Limits limits);
  static std::variant<TarnLoopbackCallbackHit, TarnCreditsError> blockingAcceptLoop(
      int listenFD, const std::string& expectedState, double timeoutSeconds, TarnLoopbackCancelSignal& cancelSignal) {
    return blockingAcceptLoop(listenFD, expectedState, timeoutSeconds, cancelSignal, Limits());
  }
  static void closeSocket(int fd);
  // Ends an answered connection: stops sending, drops what the browser already sent (so that unread
  // request bytes do not turn the close into a reset that destroys the page on its way), closes.
  static void closeAfterAnswer(int fd);
};

}  // namespace tarn
