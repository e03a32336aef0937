/*
 * Translates the whole pending list to file text and back, while the form of a single entry is
 * left to the receipt's own fromJSON and toJSON.
 */
#include "TarnKit/Cloud/TarnPendingAppleCreditFile.h"

#include <string>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace tarn::TarnPendingAppleCreditFile {

std::optional<std::vector<TarnPendingAppleCreditReceipt>> decode(std::string_view bytes) {
  const auto parsed = platform::JsonReader::parse(bytes);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<TarnPendingAppleCreditReceipt> receipts;
  receipts.reserve(parsed->size());
  try {
    // The path passed along, "[2]" for the third entry, tells the receipt's reader which element
    // it is in.
    for (std::size_t i = 0; i < parsed->size(); ++i)
      receipts.push_back(TarnPendingAppleCreditReceipt::fromJSON(
          (*parsed)[i], std::string("[").append(std::to_string(i)).append("]")));
  } catch (const platform::JsonDecodingError&) {
    return std::nullopt;
  }
  // An empty array gives an empty vector, which is not the same as none: the queue moves a file
  // aside only for none.
  return receipts;
}

std::string encode(const std::vector<TarnPendingAppleCreditReceipt>& receipts) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& receipt : receipts) array.push_back(receipt.toJSON());
  return platform::JsonWriter::write(array, platform::JsonStyle::pretty);
}

}  // namespace tarn::TarnPendingAppleCreditFile
