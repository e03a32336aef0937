/*
 * Lets one thread end another's poll by pairing a flag with one byte in a pipe, both under one
 * mutex.
 */
#include "Platform/Net/LoopbackWakePipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

LoopbackWakePipe::LoopbackWakePipe() {
  int fds[2] = {-1, -1};
  // Non-blocking: a wake-up never waits on a pipe nobody reads.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    readFD_ = fds[0];
    writeFD_ = fds[1];
  }
}

LoopbackWakePipe::~LoopbackWakePipe() { close(); }

void LoopbackWakePipe::wake() {
  std::lock_guard guard(lock_);
  if (woken_) return;
  // Set even when there is no pipe, so a caller that checks isWoken still sees the wake.
  woken_ = true;
  if (writeFD_ >= 0) {
    const unsigned char byte = 0x01;
    [[maybe_unused]] const ssize_t written = ::write(writeFD_, &byte, 1);
  }
}

bool LoopbackWakePipe::isWoken() const {
  std::lock_guard guard(lock_);
  return woken_;
}

int LoopbackWakePipe::readFD() const {
  std::lock_guard guard(lock_);
  return readFD_;
}

void LoopbackWakePipe::close() {
  std::lock_guard guard(lock_);
  if (readFD_ >= 0) ::close(readFD_);
  if (writeFD_ >= 0) ::close(writeFD_);
  // With -1 in both fields a second close, such as the destructor's, does nothing.
  readFD_ = -1;
  writeFD_ = -1;
}

}  // namespace platform
