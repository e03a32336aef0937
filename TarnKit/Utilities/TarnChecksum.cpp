#include "TarnKit/Utilities/TarnChecksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace tarn::TarnChecksum {
namespace {

// A SHA-256 hasher over OpenSSL's digest interface.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }

  void update(std::string_view bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
      throw std::runtime_error("SHA-256 update failed");
    }
  }

  std::string finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// The file opened once for reading; every read goes through this one descriptor. Refuses what the
// platform's readers refuse: folders and anything that is not a regular file (without blocking on a
// FIFO).
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw readError(errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw failure(errno);
    if (S_ISDIR(info.st_mode)) throw failure(EISDIR);
    if (!S_ISREG(info.st_mode)) throw failure(EINVAL, "Not a regular file");
    size_ = info.st_size;
  }
  ~OpenedFile() { ::close(fd_); }  // a failure to close is ignored: nothing was written
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  // The size when it was opened.
  int64_t size() const { return size_; }

  // One read of at most buffer.size() bytes from the current position (offset < 0) or from the
  // offset; 0 at the end of the file.
  std::size_t readSome(std::vector<char>& buffer, int64_t offset = -1) const {
    for (;;) {
      const ssize_t count = offset < 0 ? ::read(fd_, buffer.data(), buffer.size())
                                       : ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) throw readError(errno);
    }
  }

  // Up to `length` bytes from the offset, fewer at the end of the file.
  std::string readRange(int64_t offset, std::size_t length) const {
    std::string bytes;
    std::vector<char> buffer(std::min<std::size_t>(length, kRangeBuffer));
    while (bytes.size() < length) {
      buffer.resize(std::min(buffer.size(), length - bytes.size()));
      const std::size_t count = readSome(buffer, offset + static_cast<int64_t>(bytes.size()));
      if (count == 0) break;
      bytes.append(buffer.data(), count);
    }
    return bytes;
  }

 private:
  static constexpr std::size_t kRangeBuffer = 64 * 1024;

  platform::FileError readError(int errorNumber) const {
    return platform::FileError(fmt::format("The file '{}' couldn't be read: {}", platform::FilePaths::lastComponent(path_),
                                           platform::FileIO::describeError(errorNumber)),
                               path_, errorNumber);
  }
  // Closes first: a constructor that throws runs no destructor.
  platform::FileError failure(int errorNumber, std::string_view cause = {}) {
    ::close(fd_);
    if (cause.empty()) return readError(errorNumber);
    return platform::FileError(
        fmt::format("The file '{}' couldn't be read: {}", platform::FilePaths::lastComponent(path_), cause), path_,
        errorNumber);
  }

  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

// A chunk buffer is never larger than this, whatever chunk size is asked for; the digest does not
// depend on it.
constexpr std::size_t kLargestChunk = std::size_t{16} << 20;

}  // namespace

std::string sha256(const std::string& path, int64_t chunkSize, const ReadProgress& progress) {
  const int64_t chunk = chunkSize < 1 ? defaultChunkSize : chunkSize;
  const OpenedFile file(path);
  Sha256 hasher;
  // No larger than the file (plus one byte to see its end at once), so a huge chunk size costs nothing.
  const auto fileBound = static_cast<uint64_t>(std::max<int64_t>(file.size(), 0)) + 1;
  std::vector<char> buffer(static_cast<std::size_t>(
      std::min({static_cast<uint64_t>(chunk), static_cast<uint64_t>(kLargestChunk), fileBound})));
  int64_t total = 0;
  while (true) {
    const std::size_t count = file.readSome(buffer);
    if (count == 0) break;
    hasher.update(std::string_view(buffer.data(), count));
    total += static_cast<int64_t>(count);
    if (progress) progress(total);
  }
  return hasher.finishHex();
}

std::string partialFingerprint(const std::string& path, int64_t sampleBytes, const ReadProgress& progress) {
  const int64_t sample = sampleBytes < 1 ? defaultSampleBytes : sampleBytes;
  const OpenedFile file(path);
  const int64_t size = file.size();

  Sha256 hasher;
  char sizeBytes[8];
  const auto unsignedSize = static_cast<uint64_t>(size);
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<char>((unsignedSize >> (8 * i)) & 0xff);
  hasher.update(std::string_view(sizeBytes, sizeof sizeBytes));

  const auto sampleLength = static_cast<std::size_t>(sample);
  const std::string head = file.readRange(0, sampleLength);
  hasher.update(head);
  int64_t total = static_cast<int64_t>(head.size());
  if (progress) progress(total);
  if (size > sample) {
    const std::string tail = file.readRange(size - sample, sampleLength);
    hasher.update(tail);
    total += static_cast<int64_t>(tail.size());
    if (progress) progress(total);
  }
  return hasher.finishHex();
}

}  // namespace tarn::TarnChecksum
