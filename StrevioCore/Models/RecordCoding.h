#pragma once
// Identifier and date members shared by the per-media records that the library document embeds.
// Dates are ISO-8601 internet date-time text with whole seconds ("2024-05-01T12:00:00Z"), the form the
// records are written in; text with fractional seconds or in any other form does not decode.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonReader.h"

namespace strevio::RecordCoding {

std::string encodeDate(platform::Date date);
std::optional<platform::Date> parseDate(std::string_view text);

// Missing or null throws, as does a value that is not the expected text. Throw platform::JsonDecodingError.
platform::Uuid requiredUuid(const platform::JsonObjectReader& reader, std::string_view key);
platform::Date requiredDate(const platform::JsonObjectReader& reader, std::string_view key);
// Missing or null gives nullopt; a value that is not the expected text throws platform::JsonDecodingError.
std::optional<platform::Uuid> optionalUuid(const platform::JsonObjectReader& reader, std::string_view key);
std::optional<platform::Date> optionalDate(const platform::JsonObjectReader& reader, std::string_view key);

}  // namespace strevio::RecordCoding
