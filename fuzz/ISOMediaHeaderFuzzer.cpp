// MP4/MOV headers from anywhere, read by the native header reader (box tree, sample entries, parameter sets).
// Whatever the bytes, it answers or declines; it never throws, hangs or reads outside them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Media/ISOMediaHeaderReader.h"
#include "Platform/Media/MediaByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const platform::MediaByteSource source = platform::MediaByteSource::ofBytes(bytes);
  (void)platform::ISOMediaHeaderReader::read(source, "fuzz.mp4");
  return 0;
}
