#pragma once
// The listening side of a small blocking HTTP server on 127.0.0.1 (the browser sign-in's callback):
// a non-blocking listening socket on a port the system picks, and one bounded wait for the next
// connection that a wake-up descriptor can interrupt. Free of coroutines, so that code fuzzed with
// clang can link it.
#include <cstdint>
#include <string>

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

  // Opens, binds to 127.0.0.1:0 and listens. The failure names the step and carries errno.
  static Bound bindEphemeral(BindFailure* failure);
  // Waits at most waitSeconds (clamped to whole milliseconds between 1 and 60000) for a connection or
  // for wakeFD (ignored when negative); accepts one when it is there.
  static Wait waitForConnection(int listenFD, int wakeFD, double waitSeconds);
  static void close(int fd);
};

}  // namespace platform
