/*
 * Opens a media file once, checks the opened descriptor and owns it until destruction. Requests
 * borrow that descriptor and the stored path, and a failed module status comes back here to be
 * thrown with the path attached. The module is loaded only after the file has passed its checks,
 * so a bad path never triggers loading.
 */
#include "Platform/Media/MediaInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Files/FileIO.h"
#include "Platform/Media/MediaModule.h"

namespace platform {
namespace {

// Besides FFmpeg's own probe limits: a raw-stream demuxer that finds no frame would read a whole
// zero-filled download.
constexpr uint64_t kReadBudgetBytes = uint64_t{64} << 20;
constexpr double kReadBudgetSeconds = 5;

}  // namespace

MediaInputFile MediaInputFile::open(const std::string& path) {
  using Reason = MediaAssetError::Reason;
  // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw MediaAssetError(Reason::unreadable, path, FileIO::describeError(errno));
  // Closes the descriptor when a check below throws; keep is set once the returned object is about
  // to take it over.
  struct Closer {
    int fd;
    bool keep = false;
    ~Closer() {
      if (!keep) ::close(fd);
    }
  } closer{fd};
  struct stat info {};
  // Examines the descriptor, not the path, so the answer holds for the opened file even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) throw MediaAssetError(Reason::unreadable, path, FileIO::describeError(errno));
  // Opening a folder read-only succeeds, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) throw MediaAssetError(Reason::notARegularFile, path, FileIO::describeError(EISDIR));
  if (!S_ISREG(info.st_mode)) throw MediaAssetError(Reason::notARegularFile, path, "Not a regular file");

  std::string moduleFailure;
  const StrevioMediaTable* table = MediaModule::table(moduleFailure);
  if (table == nullptr) throw MediaAssetError(Reason::moduleUnavailable, path, moduleFailure);
  closer.keep = true;
  return MediaInputFile(fd, static_cast<int64_t>(info.st_size), path, table);
}

MediaInputFile::MediaInputFile(MediaInputFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), path_(std::move(other.path_)), table_(other.table_) {
  // Without this, both destructors would close the same descriptor.
  other.fd_ = -1;
}

MediaInputFile::~MediaInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The result points into path_ and carries the descriptor without owning it, so use it only while
// this object lives and has not been moved from.
StrevioMediaInput MediaInputFile::input(uint64_t workBudgetBytes, double workBudgetSeconds) const {
  StrevioMediaInput input{};
  input.fd = fd_;
  input.fileSize = size_;
  input.fileName = path_.c_str();  // FFmpeg weighs the extension when it guesses a format
  input.readBudgetBytes = kReadBudgetBytes;
  input.readBudgetSeconds = kReadBudgetSeconds;
  input.workBudgetBytes = workBudgetBytes;
  input.workBudgetSeconds = workBudgetSeconds;
  return input;
}

void MediaInputFile::fail(int32_t status, const char* cause) const {
  // The length is capped at the size of the outcome's cause field, so a text filling that field
  // without a terminator is not read past its end.
  throw MediaAssetError(MediaAssetError::reasonForStatus(status), path_,
                        std::string(cause, ::strnlen(cause, sizeof(StrevioMediaOutcome::cause))));
}

}  // namespace platform
