// Arbitrary text through the version parser: whatever it accepts must print and read back as the same
// version, and every release-step check against it must end in acceptance or a version error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TarnKit/Utilities/TarnSemVer.h"
#include "TarnKit/Utilities/TarnSemVerError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto version = tarn::TarnSemVer::parsing(text);
  if (!version) return 0;
  if (tarn::TarnSemVer::parsing(version->description()) != version) std::abort();
  for (tarn::TarnVersionBumpKind kind : tarn::allTarnVersionBumpKinds) {
    try {
      tarn::TarnSemVer::validateTransition(*version, version->bumped(kind), kind);
    } catch (const tarn::TarnSemVerError& error) {
      if (error.errorCase() != tarn::TarnSemVerError::Case::bumpOutOfRange) std::abort();
    }
    try {
      tarn::TarnSemVer::validateTransition(tarn::TarnSemVer(1, 2, 3), *version, kind);
    } catch (const tarn::TarnSemVerError&) {
    }
  }
  return 0;
}
