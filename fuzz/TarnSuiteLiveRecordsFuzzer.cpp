// Arbitrary bytes through the decoders of the suite's live records; the first byte picks the record.
// Whatever decodes must encode, and encoding what that encoding decodes to must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TarnKit/System/AlcrinthLiveStatus.h"
#include "TarnKit/System/NorvikLiveStatus.h"
#include "TarnKit/System/PardaneLiveStatus.h"
#include "TarnKit/System/QuarnelLiveStatus.h"
#include "TarnKit/System/SandrikLiveStatus.h"
#include "TarnKit/System/TarnLiveActivityTile.h"
#include "TarnKit/System/TolvernLiveStatus.h"
#include "TarnKit/System/ZandricLiveStatus.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

template <typename Record>
void roundTrip(std::string_view text) {
  const auto decoded = Record::decode(text);
  if (!decoded) return;
  // Decoded numbers are finite, so encoding cannot fail.
  const std::string once = decoded->encoded();
  const auto again = Record::decode(once);
  check(again.has_value());
  check(again->encoded() == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0: roundTrip<tarn::NorvikLiveStatus>(text); break;
    case 1: roundTrip<tarn::PardaneLiveStatus>(text); break;
    case 2: roundTrip<tarn::QuarnelLiveStatus>(text); break;
    case 3: roundTrip<tarn::ZandricLiveStatus>(text); break;
    case 4: roundTrip<tarn::AlcrinthLiveStatus>(text); break;
    case 5: roundTrip<tarn::SandrikLiveStatus>(text); break;
    case 6: roundTrip<tarn::TolvernLiveStatus>(text); break;
    default: roundTrip<tarn::TarnLiveActivityTile>(text); break;
  }
  return 0;
}
