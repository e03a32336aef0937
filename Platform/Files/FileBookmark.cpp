/*
 * Packs an absolute path and the identity of its file into bytes, and later checks those bytes
 * against the file system. Both directions rely on the same field offsets, so a layout change has
 * to be made in make and resolve together, with a new version so that older records are refused.
 */
#include "Platform/Files/FileBookmark.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace platform::FileBookmark {
namespace {

// "TBMK", a format version, the scope flag, then device and inode (little-endian 64 bits) and the path.
constexpr char magic[4] = {'T', 'B', 'M', 'K'};
constexpr uint8_t version = 1;
// 4 + 2 + 8 + 8 = 22: version at 4, scope at 5, device at 6, inode at 14, path from 22.
constexpr std::size_t headerSize = sizeof(magic) + 2 + 8 + 8;

void appendNumber(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The caller ensures that eight bytes exist at the offset. Widening comes before the shift because
// a promoted int cannot be shifted by 32 or more.
uint64_t readNumber(const std::vector<uint8_t>& data, std::size_t offset) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t(data[offset + i]) << (8 * i);
  return value;
}

}  // namespace

std::vector<uint8_t> make(const std::string& path, bool securityScope) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    throw FileError(fmt::format("No bookmark can be made for '{}': not an absolute path", path), path, EINVAL);
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // Saved first, since building the message may overwrite errno.
    const int error = errno;
    throw FileError(fmt::format("No bookmark can be made for '{}': {}", path, FileIO::describeError(error)), path,
                    error);
  }
  std::vector<uint8_t> out(std::begin(magic), std::end(magic));
  out.push_back(version);
  out.push_back(securityScope ? 1 : 0);
  appendNumber(out, static_cast<uint64_t>(info.st_dev));
  appendNumber(out, static_cast<uint64_t>(info.st_ino));
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

std::optional<Resolved> resolve(const std::vector<uint8_t>& data, bool securityScope) {
  // A record of exactly 22 bytes is refused too, so the path is never empty when front() is read
  // below.
  if (data.size() <= headerSize || std::memcmp(data.data(), magic, sizeof(magic)) != 0) return std::nullopt;
  if (data[4] != version || data[5] > 1) return std::nullopt;
  if ((data[5] == 1) != securityScope) return std::nullopt;
  std::string path(data.begin() + headerSize, data.end());
  if (path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const bool sameFile = static_cast<uint64_t>(info.st_dev) == readNumber(data, 6) &&
                        static_cast<uint64_t>(info.st_ino) == readNumber(data, 14);
  // A file replaced by a rename has another inode, so its path is still returned, marked stale.
  return Resolved{std::move(path), !sameFile};
}

}  // namespace platform::FileBookmark
