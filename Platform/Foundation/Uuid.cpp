/*
 * Makes, reads, writes and hashes 16-byte identifiers. A new one is filled with random bytes from
 * getrandom, or from /dev/urandom if that fails, and then has its version and variant bits set.
 * Parsed or given bytes are kept as they are, whatever version they state.
 */
#include "Platform/Foundation/Uuid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

// The kernel may hand out fewer bytes than asked or be interrupted by a signal, so the loop goes
// on until the buffer is full. On false, errno holds the reason.
bool fillFromGetrandom(uint8_t* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = getrandom(data + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

// For kernels or sandboxes without getrandom(2).
bool fillFromDevice(uint8_t* data, std::size_t size) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::read(fd, data + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // An early end of the device counts as failure, so a partly filled buffer does not pass for a
  // random one.
  return filled == size;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Uuid::Uuid() {
  if (!fillFromGetrandom(bytes_.data(), bytes_.size()) && !fillFromDevice(bytes_.data(), bytes_.size())) {
    // Identifiers that are not random could collide with stored ones; better to stop.
    throw std::system_error(errno, std::generic_category(), "no random source for a UUID");
  }
  bytes_[6] = static_cast<uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  // Keeps six random bits and sets the top two to 10: 0xFF becomes 0xBF.
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

Uuid Uuid::fromBytes(const std::array<uint8_t, 16>& bytes) {
  Uuid uuid{Uninitialized{}};
  uuid.bytes_ = bytes;
  return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    // The groups have even lengths, so a pair starts at 34 at the latest and i + 1 stays inside
    // the text; the 32 digits fill exactly 16 bytes.
    int high = hexValue(text[i]);
    int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0 || isHyphenPosition(i + 1)) return std::nullopt;
    bytes[byte++] = static_cast<uint8_t>(high << 4 | low);
    i += 2;
  }
  return fromBytes(bytes);
}

std::string Uuid::uuidString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes_[i] >> 4];
    text += kDigits[bytes_[i] & 0x0F];
  }
  return text;
}

}  // namespace platform

std::size_t std::hash<platform::Uuid>::operator()(const platform::Uuid& u) const noexcept {
  uint64_t high = 0;
  uint64_t low = 0;
  // The copies take the machine's byte order, so the hash is for use in memory and can differ
  // between platforms.
  std::memcpy(&high, u.bytes().data(), 8);
  std::memcpy(&low, u.bytes().data() + 8, 8);
  // The bytes are mostly random already; mixing keeps hashes of hand-made UUIDs apart too.
  uint64_t mixed = high ^ (low + 0x9E3779B97F4A7C15ull + (high << 6) + (high >> 2));
  return static_cast<std::size_t>(mixed);
}
