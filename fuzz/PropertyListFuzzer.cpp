// Property lists from disk (Info.plist, user defaults) in either format, then written back out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Bundle/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<platform::PlistValue> value =
      platform::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  // Whatever could be read can be written and read again.
  for (platform::PlistFormat format : {platform::PlistFormat::xml, platform::PlistFormat::binary}) {
    if (!platform::PropertyList::parse(platform::PropertyList::serialize(*value, format))) __builtin_trap();
  }
  return 0;
}
