#include "Platform/Files/FileIO.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "Platform/Files/FilePaths.h"

namespace platform::FileIO {
namespace {

// A non-regular file has no errno of its own; this one is reported with its own cause text.
constexpr int kNotRegularFile = EINVAL;

std::string causeText(int errorNumber, bool notRegularFile) {
  return notRegularFile ? std::string("Not a regular file") : describeError(errorNumber);
}

FileError readError(const std::string& path, int errorNumber, bool notRegularFile = false) {
  return FileError(fmt::format("The file '{}' couldn't be read: {}", FilePaths::lastComponent(path),
                               causeText(errorNumber, notRegularFile)),
                   path, errorNumber);
}

FileError writeError(const std::string& path, int errorNumber) {
  return FileError(
      fmt::format("The file '{}' couldn't be written: {}", FilePaths::lastComponent(path), describeError(errorNumber)),
      path, errorNumber);
}

FileError folderError(const std::string& path, int errorNumber) {
  return FileError(fmt::format("The folder '{}' couldn't be created: {}", FilePaths::lastComponent(path),
                               describeError(errorNumber)),
                   path, errorNumber);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error, which for a written file can be the first sign of a failed write.
  int close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Opens for reading without blocking (a FIFO would otherwise wait for a writer) and insists on a
// regular file. Returns the descriptor and the file's size.
FileDescriptor openRegularFileForReading(const std::string& path, int64_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw readError(path, errno);
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw readError(path, errno);
  if (S_ISDIR(info.st_mode)) throw readError(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw readError(path, kNotRegularFile, true);
  size = info.st_size;
  return file;
}

std::size_t reservationFor(int64_t available, std::size_t limit) {
  if (available <= 0) return 0;
  // Sizes of special files such as those under /proc can be wrong; only a hint, capped.
  constexpr int64_t kMaximumReservation = int64_t{1} << 30;
  int64_t capped = std::min(available, kMaximumReservation);
  return std::min(static_cast<std::size_t>(capped), limit);
}

// Reads from the current position (offset < 0) or from the offset until EOF or limit bytes.
std::string readFrom(const std::string& path, int fd, int64_t offset, std::size_t limit, int64_t sizeHint) {
  std::string result;
  result.reserve(reservationFor(sizeHint, limit));
  char buffer[64 * 1024];
  while (result.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - result.size());
    ssize_t got = offset < 0
                      ? ::read(fd, buffer, want)
                      : ::pread(fd, buffer, want, static_cast<off_t>(offset + static_cast<int64_t>(result.size())));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw readError(path, errno);
    }
    if (got == 0) break;
    result.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

int writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string parentFolder(const std::string& path) {
  std::string parent = FilePaths::deletingLastComponent(path);
  return parent.empty() ? std::string(".") : parent;
}

std::string temporarySibling(const std::string& path) {
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    random = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::time(nullptr));
  }
  std::string folder = FilePaths::deletingLastComponent(path);
  std::string name = fmt::format(".{}.{:016x}.tmp", FilePaths::lastComponent(path), random);
  return folder.empty() ? name : FilePaths::appending(folder, name);
}

}  // namespace

std::string readFile(const std::string& path) {
  int64_t size = 0;
  FileDescriptor file = openRegularFileForReading(path, size);
  return readFrom(path, file.get(), -1, std::numeric_limits<std::size_t>::max(), size);
}

std::string readRange(const std::string& path, int64_t offset, std::size_t maxBytes) {
  if (offset < 0) throw readError(path, EINVAL);
  int64_t size = 0;
  FileDescriptor file = openRegularFileForReading(path, size);
  // Keep every pread offset representable: past this many bytes the range would overflow off_t.
  auto room = static_cast<uint64_t>(std::numeric_limits<off_t>::max() - offset);
  std::size_t limit = static_cast<uint64_t>(maxBytes) > room ? static_cast<std::size_t>(room) : maxBytes;
  return readFrom(path, file.get(), offset, limit, size - offset);
}

void writeFileAtomically(const std::string& path, std::string_view data, mode_t mode) {
  if (path.empty()) throw writeError(path, ENOENT);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporarySibling(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST) throw writeError(path, errno);
  }
  if (fd < 0) throw writeError(path, EEXIST);
  FileDescriptor file(fd);
  auto fail = [&](int errorNumber) {
    if (file.get() >= 0) file.close();
    ::unlink(temporary.c_str());
    return writeError(path, errorNumber);
  };
  if (int error = writeAll(file.get(), data)) throw fail(error);
  if (::fsync(file.get()) != 0) throw fail(errno);
  if (int error = file.close()) throw fail(error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) throw fail(errno);
  // Make the rename itself durable; the data is already safe, so a failure here changes nothing.
  int folder = ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void createDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) throw folderError(path, ENOENT);
  std::size_t position = 0;
  while (position != std::string::npos) {
    position = path.find('/', position + 1);
    std::string prefix = path.substr(0, position);
    if (prefix.empty() || prefix.back() == '/') continue;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    int error = errno;
    if (error == EEXIST) {
      struct stat info {};
      if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      throw folderError(path, position == std::string::npos ? EEXIST : ENOTDIR);
    }
    // A folder that exists but may not be written (EACCES on an existing one) is fine to pass through.
    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    throw folderError(path, error);
  }
}

void writePrivateFileAtomically(const std::string& path, std::string_view data) {
  std::string folder = FilePaths::deletingLastComponent(path);
  if (!folder.empty() && !isDirectory(folder)) createDirectories(folder, 0700);
  writeFileAtomically(path, data, 0600);
}

FileStatus status(const std::string& path) {
  FileStatus result;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    result.errorNumber = errno;
    return result;
  }
  result.exists = true;
  result.isRegularFile = S_ISREG(info.st_mode);
  result.isDirectory = S_ISDIR(info.st_mode);
  result.logicalSize = info.st_size;
  result.allocatedBlocks512 = info.st_blocks;
  result.modificationTime = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
  result.modificationSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  return result;
}

bool exists(const std::string& path) { return status(path).exists; }

bool isDirectory(const std::string& path) { return status(path).isDirectory; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string describeError(int errorNumber) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  return text ? std::string(text) : fmt::format("Error {}", errorNumber);
}

}  // namespace platform::FileIO
