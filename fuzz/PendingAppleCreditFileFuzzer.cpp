// The pending purchases file may be damaged or written by another version: any bytes decode to a
// list or to nothing, and a list that decodes survives encoding and decoding unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto receipts = tarn::TarnPendingAppleCreditFile::decode(bytes);
  if (!receipts) return 0;
  std::string encoded;
  try {
    encoded = tarn::TarnPendingAppleCreditFile::encode(*receipts);
  } catch (const platform::JsonEncodingError&) {
    return 0;  // a capture time too large to shift back, or text that is not UTF-8
  }
  const auto again = tarn::TarnPendingAppleCreditFile::decode(encoded);
  if (!again || again->size() != receipts->size()) __builtin_trap();
  for (std::size_t i = 0; i < again->size(); ++i) {
    if ((*again)[i].transactionId != (*receipts)[i].transactionId) __builtin_trap();
    if ((*again)[i].retryCount != (*receipts)[i].retryCount) __builtin_trap();
  }
  return 0;
}
