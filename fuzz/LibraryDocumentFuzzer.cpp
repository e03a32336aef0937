// Arbitrary bytes as the library document "library.json". The reader never throws; a library it accepts
// must be writable, and what is written must read back and write again to the same bytes, so that
// loading and saving never loses anything. (The first read may fill in fresh values for missing members,
// such as a note's creation time with a fraction of a second, so the comparison starts at the first write.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/Json/JsonWriter.h"
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto library = strevio::PlaybackLibrarySnapshot::decodeDocument(bytes);
  if (!library) return 0;
  std::string written;
  try {
    written = library->encodeDocument();
  } catch (const platform::JsonEncodingError&) {
    std::abort();
  }
  const auto reread = strevio::PlaybackLibrarySnapshot::decodeDocument(written);
  if (!reread) std::abort();
  std::string rewritten;
  try {
    rewritten = reread->encodeDocument();
  } catch (const platform::JsonEncodingError&) {
    std::abort();
  }
  if (rewritten != written) std::abort();
  return 0;
}
