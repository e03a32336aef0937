#include "Platform/Files/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

FileError writeError(const std::string& path, int errorNumber, bool notRegularFile = false) {
  return FileError(fmt::format("The file '{}' couldn't be written: {}", FilePaths::lastComponent(path),
                               causeText(errorNumber, notRegularFile)),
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

constexpr std::string_view kTemporaryPrefix = ".strevio-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryHexDigits = 16;
// A writer locks its temporary right after creating it; one younger than this may still be in that
// instant, so it is left alone even when unlocked.
constexpr time_t kUnlockedTemporaryGrace = 2;
constexpr int kMaximumSymlinkHops = 40;

// Short and fixed, so that an output name of up to 255 bytes can still have a temporary beside it.
std::string temporaryIn(const std::string& folder) {
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    random = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::time(nullptr));
  }
  std::string name = fmt::format("{}{:016x}{}", kTemporaryPrefix, random, kTemporarySuffix);
  return folder.empty() ? name : FilePaths::appending(folder, name);
}

// Exactly ".strevio-<16 lower-case hex>.tmp": other programs' temporaries are never ours to remove.
bool isOwnTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryHexDigits + kTemporarySuffix.size()) return false;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view hex = name.substr(kTemporaryPrefix.size(), kTemporaryHexDigits);
  return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes one temporary when no writer holds it: a live writer keeps its temporary locked until the
// rename, so a lock that can be taken means its writer is gone.
void removeIfAbandoned(int folderFd, const char* name, time_t now, uid_t self) {
  struct stat info {};
  if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(info.st_mode) || info.st_uid != self) return;
  if (now - info.st_mtim.tv_sec < kUnlockedTemporaryGrace) return;
  const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  FileDescriptor file(fd);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
  // Another sweep may have removed it meanwhile; remove the name only while it is still this file.
  struct stat current {};
  if (::fstatat(folderFd, name, &current, AT_SYMLINK_NOFOLLOW) != 0 || current.st_ino != info.st_ino ||
      current.st_dev != info.st_dev) {
    return;
  }
  ::unlinkat(folderFd, name, 0);
}

}  // namespace

void removeAbandonedTemporaries(const std::string& folder) {
  DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
  if (directory == nullptr) return;
  const int folderFd = ::dirfd(directory);
  const time_t now = ::time(nullptr);
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(directory)) {
    if (isOwnTemporaryName(entry->d_name)) removeIfAbandoned(folderFd, entry->d_name, now, self);
  }
  ::closedir(directory);
}

namespace {

// The path with symbolic links in its last component followed to the file they name, which need not
// exist yet. Only the last component matters: the rename happens in the folder that holds the target.
std::string followingFinalSymlinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaximumSymlinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) throw writeError(path, errno);
    if (static_cast<std::size_t>(length) >= target.size()) {
      // The link changed size between the two calls; read it again.
      continue;
    }
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) throw writeError(path, ENOENT);
    if (target.front() != '/') target = FilePaths::appending(parentFolder(current), target);
    current = std::move(target);
  }
  throw writeError(path, ELOOP);
}

void writeAtomically(const std::string& path, const std::function<void(const PieceWriter&)>& produce, mode_t mode,
                     bool keepExistingMode) {
  if (path.empty()) throw writeError(path, ENOENT);
  const std::string target = followingFinalSymlinks(path);
  struct stat existing {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw writeError(path, EISDIR);
  // Renaming over a device, FIFO or socket would put a regular file in its place.
  if (exists && !S_ISREG(existing.st_mode)) throw writeError(path, kNotRegularFile, true);
  const bool keepMode = exists && keepExistingMode;
  const mode_t creationMode = keepMode ? (existing.st_mode & 0777) : mode;

  const std::string folder = FilePaths::deletingLastComponent(target);
  removeAbandonedTemporaries(folder);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporaryIn(folder);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, creationMode);
    if (fd < 0 && errno != EEXIST) throw writeError(path, errno);
  }
  if (fd < 0) throw writeError(path, EEXIST);
  FileDescriptor file(fd);
  // Held until the rename, so that a sweep never takes a temporary that is still being written.
  (void)::flock(file.get(), LOCK_EX);
  auto fail = [&](int errorNumber) {
    if (file.get() >= 0) file.close();
    ::unlink(temporary.c_str());
    return writeError(path, errorNumber);
  };
  if (keepMode) {
    // Root replacing another user's file hands it back to that user; anyone else cannot, and need not.
    if (::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0)) {
      (void)::fchown(file.get(), existing.st_uid, existing.st_gid);
    }
    // The umask applied at creation; the old file's bits are what the user chose.
    if (::fchmod(file.get(), existing.st_mode & 0777) != 0) throw fail(errno);
  }
  int error = 0;
  try {
    produce([&](std::string_view piece) {
      if (error == 0) error = writeAll(file.get(), piece);
    });
  } catch (...) {
    (void)fail(0);
    throw;
  }
  if (error != 0) throw fail(error);
  if (::fsync(file.get()) != 0) throw fail(errno);
  // Renamed while still open and locked; the data is on disk, so closing afterwards cannot lose it.
  if (::rename(temporary.c_str(), target.c_str()) != 0) throw fail(errno);
  (void)file.close();
  // Make the rename itself durable; the data is already safe, so a failure here changes nothing.
  int folderFd = ::open(parentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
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
  writeAtomically(path, [data](const PieceWriter& write) { write(data); }, mode, true);
}

void writeFileAtomicallyInPieces(const std::string& path, const std::function<void(const PieceWriter& write)>& produce,
                                 mode_t mode) {
  writeAtomically(path, produce, mode, true);
}

void removeCreatedDirectories(const std::vector<std::string>& created) {
  for (auto folder = created.rbegin(); folder != created.rend(); ++folder) ::rmdir(folder->c_str());
}

std::vector<std::string> createDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) throw folderError(path, ENOENT);
  std::vector<std::string> created;
  std::size_t position = 0;
  while (position != std::string::npos) {
    position = path.find('/', position + 1);
    std::string prefix = path.substr(0, position);
    if (prefix.empty() || prefix.back() == '/') continue;
    if (::mkdir(prefix.c_str(), mode) == 0) {
      created.push_back(std::move(prefix));
      continue;
    }
    int error = errno;
    if (error == EEXIST) {
      struct stat info {};
      if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      removeCreatedDirectories(created);
      throw folderError(path, position == std::string::npos ? EEXIST : ENOTDIR);
    }
    // A folder that exists but may not be written (EACCES on an existing one) is fine to pass through.
    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    removeCreatedDirectories(created);
    throw folderError(path, error);
  }
  return created;
}

void writePrivateFileAtomically(const std::string& path, std::string_view data) {
  std::string folder = FilePaths::deletingLastComponent(path);
  if (!folder.empty() && !isDirectory(folder)) createDirectories(folder, 0700);
  writeAtomically(path, [data](const PieceWriter& write) { write(data); }, 0600, false);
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
  result.device = static_cast<uint64_t>(info.st_dev);
  result.inode = static_cast<uint64_t>(info.st_ino);
  return result;
}

bool exists(const std::string& path) { return status(path).exists; }

bool isDirectory(const std::string& path) { return status(path).isDirectory; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool isSameFile(const std::string& first, const std::string& second) {
  const FileStatus a = status(first);
  const FileStatus b = status(second);
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

std::string describeError(int errorNumber) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  return text ? std::string(text) : fmt::format("Error {}", errorNumber);
}

}  // namespace platform::FileIO
