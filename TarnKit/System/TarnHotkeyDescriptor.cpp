/*
 * Stores a shortcut as JSON, reads it back with a range check, and hashes it for use as a key in
 * unordered containers.
 */
#include "TarnKit/System/TarnHotkeyDescriptor.h"

#include <limits>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

uint32_t requiredUInt32(const platform::JsonObjectReader& reader, std::string_view key) {
  const int64_t value = reader.requiredInt(key);
  // Checked before the cast, which would silently turn 4294967296 into 0 and -1 into 4294967295.
  if (value < 0 || value > int64_t(std::numeric_limits<uint32_t>::max())) {
    reader.fail(key, "is not an unsigned 32-bit number");
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

nlohmann::json TarnHotkeyDescriptor::toJson() const {
  return {{"keyCode", keyCode}, {"carbonModifiers", carbonModifiers}};
}

TarnHotkeyDescriptor TarnHotkeyDescriptor::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  return {requiredUInt32(reader, "keyCode"), requiredUInt32(reader, "carbonModifiers")};
}

}  // namespace tarn

std::size_t std::hash<tarn::TarnHotkeyDescriptor>::operator()(
    const tarn::TarnHotkeyDescriptor& descriptor) const noexcept {
  std::size_t seed = 0;
  // Covers the same two fields that == compares, so equal descriptors get equal hashes.
  platform::hashCombine(seed, descriptor.keyCode);
  platform::hashCombine(seed, descriptor.carbonModifiers);
  return seed;
}
