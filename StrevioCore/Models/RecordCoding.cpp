/*
 * Converts UUIDs and dates between record members and their JSON text. The optional readers do the
 * parsing and reject malformed text, and the required readers call them and add the check for a
 * missing value.
 */
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio::RecordCoding {

std::string encodeDate(platform::Date date) { return date.iso8601(); }

std::optional<platform::Date> parseDate(std::string_view text) {
  // The platform reader also takes fractional seconds; the records' own form never has them.
  if (text.find('.') != std::string_view::npos) return std::nullopt;
  // "2024-05-01T12:00:00.5Z" has already been turned away at the dot, so only whole-second text
  // gets here.
  return platform::Date::parseISO8601(text);
}

std::optional<platform::Uuid> optionalUuid(const platform::JsonObjectReader& reader, std::string_view key) {
  const std::optional<std::string> text = reader.optionalString(key);
  if (!text) return std::nullopt;
  auto uuid = platform::Uuid::parse(*text);
  if (!uuid) reader.fail(key, "is not a UUID");
  return uuid;
}

std::optional<platform::Date> optionalDate(const platform::JsonObjectReader& reader, std::string_view key) {
  const std::optional<std::string> text = reader.optionalString(key);
  if (!text) return std::nullopt;
  auto date = parseDate(*text);
  if (!date) reader.fail(key, "is not an ISO-8601 date");
  return date;
}

platform::Uuid requiredUuid(const platform::JsonObjectReader& reader, std::string_view key) {
  auto uuid = optionalUuid(reader, key);
  // Malformed text has already thrown inside optionalUuid(), so an empty result means missing or
  // null. The dereference below relies on fail() not returning.
  if (!uuid) reader.fail(key, "required value is missing or null");
  return *uuid;
}

platform::Date requiredDate(const platform::JsonObjectReader& reader, std::string_view key) {
  auto date = optionalDate(reader, key);
  if (!date) reader.fail(key, "required value is missing or null");
  return *date;
}

}  // namespace strevio::RecordCoding
