#pragma once
// The bytes of the pending purchases file: one JSON array of receipts in queue order, pretty-printed
// with sorted keys. Decoding is all or nothing: one faulty entry makes the whole file undecodable.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Cloud/TarnPendingAppleCreditReceipt.h"

namespace tarn::TarnPendingAppleCreditFile {

// None when the bytes are not an array of receipts. Never throws.
std::optional<std::vector<TarnPendingAppleCreditReceipt>> decode(std::string_view bytes);
// Throws platform::JsonEncodingError (a text that is not UTF-8).
std::string encode(const std::vector<TarnPendingAppleCreditReceipt>& receipts);

}  // namespace tarn::TarnPendingAppleCreditFile
