/*
 * Turns a notification into one datagram's bytes and back, refusing in both directions what the
 * format can't hold.
 */
#include "Platform/Notifications/Distributed/DistributedNotificationFrame.h"

namespace platform {

namespace {
constexpr std::string_view magic = "VDN1";
constexpr std::size_t headerBytes = 4 + 1 + 2;
}  // namespace

std::optional<std::string> DistributedNotificationFrame::encoded() const {
  if (name.empty() || name.size() > 0xFFFF) return std::nullopt;
  const std::size_t total = headerBytes + name.size() + (object ? object->size() : 0);
  if (total > maxBytes) return std::nullopt;
  std::string bytes;
  bytes.reserve(total);
  bytes.append(magic);
  bytes.push_back(object ? '\x01' : '\x00');
  // High byte first: a 300-byte name is written as 0x01 0x2C.
  bytes.push_back(static_cast<char>((name.size() >> 8) & 0xFF));
  bytes.push_back(static_cast<char>(name.size() & 0xFF));
  bytes.append(name);
  if (object) bytes.append(*object);
  return bytes;
}

std::optional<DistributedNotificationFrame> DistributedNotificationFrame::decode(std::string_view bytes) {
  if (bytes.size() < headerBytes || bytes.size() > maxBytes || bytes.substr(0, 4) != magic) return std::nullopt;
  const auto flags = static_cast<unsigned char>(bytes[4]);
  if ((flags & ~0x01u) != 0) return std::nullopt;
  const std::size_t nameLength =
      (static_cast<std::size_t>(static_cast<unsigned char>(bytes[5])) << 8) | static_cast<unsigned char>(bytes[6]);
  // The length is the sender's claim, so it is checked against the bytes received before the name
  // is cut out: of 20 bytes, a name can take at most 13.
  if (nameLength == 0 || headerBytes + nameLength > bytes.size()) return std::nullopt;
  DistributedNotificationFrame frame;
  frame.name = std::string(bytes.substr(headerBytes, nameLength));
  const std::string_view rest = bytes.substr(headerBytes + nameLength);
  if ((flags & 0x01u) != 0) {
    // A set flag with nothing after the name gives an empty object, which stays distinct from no
    // object.
    frame.object = std::string(rest);
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  return frame;
}

}  // namespace platform
