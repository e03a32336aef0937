#pragma once
// Wakes the loopback callback server when its sign-in is cancelled: a flag and a pipe whose read end
// the server polls beside its listening socket. cancel() may be called from any thread, at any time,
// any number of times; only the first writes the wake-up byte.
#include "Platform/Net/LoopbackWakePipe.h"

namespace tarn {

class TarnLoopbackCancelSignal {
 public:
  // Opens the pipe; when that fails, cancellation is seen through the flag alone.
  TarnLoopbackCancelSignal();
  ~TarnLoopbackCancelSignal();
  TarnLoopbackCancelSignal(const TarnLoopbackCancelSignal&) = delete;
  TarnLoopbackCancelSignal& operator=(const TarnLoopbackCancelSignal&) = delete;

  void cancel();
  bool isCancelled() const;
  // The pipe's read end, or -1 when there is none (creation failed or closed).
  int readFD() const;
  // Closes both ends; the flag stays readable.
  void close();

 private:
  platform::LoopbackWakePipe pipe_;
};

}  // namespace tarn
