#pragma once
// A flag and a pipe whose read end a blocking server polls beside its listening socket, so that another
// thread can wake it. wake() may be called from any thread, any number of times; only the first writes
// the wake-up byte.
#include <mutex>

namespace platform {

class LoopbackWakePipe {
 public:
  // Opens the pipe; when that fails, waking is seen through the flag alone.
  LoopbackWakePipe();
  ~LoopbackWakePipe();
  LoopbackWakePipe(const LoopbackWakePipe&) = delete;
  LoopbackWakePipe& operator=(const LoopbackWakePipe&) = delete;

  void wake();
  bool isWoken() const;
  // The pipe's read end, or -1 when there is none (creation failed or closed).
  int readFD() const;
  // Closes both ends; the flag stays readable.
  void close();

 private:
  mutable std::mutex lock_;
  int readFD_ = -1;
  int writeFD_ = -1;
  bool woken_ = false;
};

}  // namespace platform
