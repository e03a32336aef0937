// The agent browser's replies are outside input: any bytes as a call's, the health check's, an
// open's or a snapshot's reply body must decode to a value or a default, never a crash. A body that
// decodes is always an object, and a text taken from it is never empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Cloud/WyvelReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  using tarn::WyvelReply;

  const nlohmann::json object = WyvelReply::objectFromBody(body);
  if (!object.is_object()) __builtin_trap();
  const long status = size > 0 ? 100 + static_cast<long>(data[0]) * 2 : 200;
  if (WyvelReply::errorDescription(status, object).empty()) __builtin_trap();
  if (const auto text = WyvelReply::openedCompactText(object); text && text->empty()) __builtin_trap();
  if (const auto text = WyvelReply::snapshotText(object); text && text->empty()) __builtin_trap();

  const auto health = WyvelReply::healthFrom(200, body);
  if (health.version && !health.running) __builtin_trap();
  if (WyvelReply::healthFrom(204, body).running) __builtin_trap();
  return 0;
}
