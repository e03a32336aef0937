#include "TarnKit/Cloud/TarnLoopbackCancelSignal.h"

#include <fcntl.h>
#include <unistd.h>

namespace tarn {

TarnLoopbackCancelSignal::TarnLoopbackCancelSignal() {
  int fds[2] = {-1, -1};
  // Non-blocking: a cancel never waits on a pipe nobody reads.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    readFD_ = fds[0];
    writeFD_ = fds[1];
  }
}

TarnLoopbackCancelSignal::~TarnLoopbackCancelSignal() { close(); }

void TarnLoopbackCancelSignal::cancel() {
  std::lock_guard guard(lock_);
  if (cancelled_) return;
  cancelled_ = true;
  if (writeFD_ >= 0) {
    const unsigned char wake = 0x01;
    [[maybe_unused]] const ssize_t written = ::write(writeFD_, &wake, 1);
  }
}

bool TarnLoopbackCancelSignal::isCancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

int TarnLoopbackCancelSignal::readFD() const {
  std::lock_guard guard(lock_);
  return readFD_;
}

void TarnLoopbackCancelSignal::close() {
  std::lock_guard guard(lock_);
  if (readFD_ >= 0) ::close(readFD_);
  if (writeFD_ >= 0) ::close(writeFD_);
  readFD_ = -1;
  writeFD_ = -1;
}

}  // namespace tarn
