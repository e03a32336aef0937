#pragma once
// The listening side of a small blocking HTTP server on 127.0.0.1 (the browser sign-in's callback):
// a non-blocking listening socket on a port the system picks, and bounded waits, which a wake-up
// descriptor can interrupt, for the next connection or for bytes on the connections being served side
// by side. Free of coroutines, so that code fuzzed with clang can link it.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class LoopbackHttpListener {
 public:
  struct Bound {
    int fd = -1;
    uint16_t port = 0;
  };

  enum class Step { open, bind, listen, port };
  struct BindFailure {
    Step step;
    int error;  // errno
  };

  enum class WaitOutcome {
    accepted,      // acceptedFD holds the new connection (close-on-exec, blocking)
    idle,          // nothing arrived in this round, or a connection went away before it was accepted
    woken,         // the wake-up descriptor became readable or hung up
    timedOut,      // waitSeconds passed without a connection
    pollFailed,    // waiting failed; error holds errno
    acceptFailed,  // accepting failed; error holds errno
  };
  struct Wait {
    WaitOutcome outcome = WaitOutcome::idle;
    int acceptedFD = -1;
    int error = 0;
  };

  struct Activity {
    // idle (something is ready, or the wait was interrupted), woken, timedOut or pollFailed
    WaitOutcome outcome = WaitOutcome::idle;
    bool connectionWaiting = false;  // the listening socket has a connection to accept
    std::vector<int> readable;       // connections with bytes to read, a close or an error
    int error = 0;                   // errno when polling failed
  };


  // Opens, binds to 127.0.0.1:0 and listens. The failure names the step and carries errno.
  static Bound bindEphemeral(BindFailure* failure);
  // Waits at most waitSeconds (clamped to whole milliseconds between 1 and 60000) for a connection or
  // for wakeFD (ignored when negative); accepts one when it is there.
  static Wait waitForConnection(int listenFD, int wakeFD, double waitSeconds);
  // Waits at most waitSeconds (clamped as above) for wakeFD, for a new connection on listenFD (only
  // when listening; a negative listenFD is never polled) or for something to read on a connection.
  static Activity waitForActivity(int listenFD, bool listening, int wakeFD, const std::vector<int>& connections,
                                  double waitSeconds);
  // Accepts one waiting connection without blocking: accepted, idle when none is there any more, or
  // acceptFailed.
  static Wait acceptWaiting(int listenFD);
  static void close(int fd);
};

}  // namespace platform
