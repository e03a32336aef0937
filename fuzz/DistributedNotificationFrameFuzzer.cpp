// Arbitrary datagrams through the notification frame reader: whatever it accepts must encode back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Notifications/Distributed/DistributedNotificationFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto frame = platform::DistributedNotificationFrame::decode(bytes);
  if (!frame) return 0;
  const auto encoded = frame->encoded();
  if (!encoded || *encoded != bytes) std::abort();
  return 0;
}
