#pragma once
// One distributed notification as it travels in a datagram: the magic "VDN1", a flags byte (bit 0: an
// object follows), the name's length as two big-endian bytes, the name, then the object's text to the
// end. A whole frame is at most maxBytes; longer posts are not sent.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DistributedNotificationFrame {
  static constexpr std::size_t maxBytes = 4096;

  std::string name;
  std::optional<std::string> object;

  // nullopt when the frame would exceed maxBytes or the name is empty.
  std::optional<std::string> encoded() const;
  // nullopt for anything that is not a well-formed frame; never throws.
  static std::optional<DistributedNotificationFrame> decode(std::string_view bytes);

  friend bool operator==(const DistributedNotificationFrame&, const DistributedNotificationFrame&) = default;
};

}  // namespace platform
