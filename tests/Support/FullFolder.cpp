/*
 * Runs both callbacks on a fresh thread that first gets its own mount namespace, then mounts a
 * one-megabyte tmpfs and fills it between prepare and body. The caller waits in join, so the
 * callbacks may use its locals, and the results come back through two captured variables.
 */
#include "tests/Support/FullFolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "tests/Support/TestSupport.h"

namespace strevio::test {

std::optional<std::string> runInFullFolder(const std::function<void(const std::string& folder)>& prepare,
                                           const std::function<void(const std::string& folder)>& body) {
  TemporaryDirectory root;
  const std::string folder = root.file("full");
  if (::mkdir(folder.c_str(), 0755) != 0) return std::string("cannot make the mount point: ") + std::strerror(errno);
  std::optional<std::string> unavailable;
  std::exception_ptr failure;
  std::thread worker([&] {
    // The namespace belongs to this thread alone and ends with it.
    if (::unshare(CLONE_NEWNS) != 0) {
      unavailable = std::string("no private mount namespace: ") + std::strerror(errno);
      return;
    }
    // Mounts are made private first; where "/" is shared, the tmpfs would otherwise spread to the
    // rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0) {
      unavailable = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
      return;
    }
    try {
      prepare(folder);
      // Fill what is left.
      const std::string filler = folder + "/filler";
      const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (descriptor >= 0) {
        // Whole blocks fill quickly until one fails, then single bytes use up any space smaller
        // than a block.
        const std::string block(4096, 'x');
        while (::write(descriptor, block.data(), block.size()) > 0) {
        }
        while (::write(descriptor, block.data(), 1) > 0) {
        }
        ::close(descriptor);
      }
      body(folder);
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is carried over and
      // rethrown after the join. The unmount runs either way.
      failure = std::current_exception();
    }
    ::umount2(folder.c_str(), MNT_DETACH);
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return unavailable;
}

}  // namespace strevio::test
