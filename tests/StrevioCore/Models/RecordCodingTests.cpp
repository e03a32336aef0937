/*
 * Covers the helpers that turn dates and UUIDs into typed values and back. The required readers
 * throw on a missing or null member; the optional ones return nothing there, but still throw when
 * a value is present and malformed.
 */
#include "StrevioCore/Models/RecordCoding.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

TEST(RecordCoding, Dates) {
  // The fraction is cut, not rounded: .9 stays at second 00.
  EXPECT_EQ(RecordCoding::encodeDate(platform::Date(1714564800.9)), "2024-05-01T12:00:00Z");
  EXPECT_EQ(RecordCoding::parseDate("2024-05-01T12:00:00Z"), platform::Date(1714564800));
  // 14:00 at two hours ahead of UTC is the same instant as 12:00Z.
  EXPECT_EQ(RecordCoding::parseDate("2024-05-01T14:00:00+02:00"), platform::Date(1714564800));
  // A date needs a time, a zone and whole seconds.
  for (const char* text : {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00", "2024-05-01", "", "1714564800"}) {
    EXPECT_FALSE(RecordCoding::parseDate(text).has_value()) << text;
  }
}

TEST(RecordCoding, ReaderMembers) {
  const nlohmann::json object = nlohmann::json::parse(
      R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "bad": "x", "number": 1, "date": "2024-05-01T12:00:00Z",
          "null": null})");
  const platform::JsonObjectReader reader(object, "note");
  // Lower-case input is accepted; the text form comes out in upper case.
  EXPECT_EQ(RecordCoding::requiredUuid(reader, "id").uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(RecordCoding::requiredDate(reader, "date"), platform::Date(1714564800));
  EXPECT_FALSE(RecordCoding::optionalUuid(reader, "null").has_value());
  EXPECT_FALSE(RecordCoding::optionalDate(reader, "missing").has_value());
  EXPECT_THROW(RecordCoding::requiredUuid(reader, "missing"), platform::JsonDecodingError);
  EXPECT_THROW(RecordCoding::requiredDate(reader, "null"), platform::JsonDecodingError);
  EXPECT_THROW(RecordCoding::optionalUuid(reader, "bad"), platform::JsonDecodingError);
  EXPECT_THROW(RecordCoding::optionalDate(reader, "number"), platform::JsonDecodingError);
  // The catch is there to check the message, made of the reader's name, the key and the reason.
  // ADD_FAILURE covers the case where nothing is thrown.
  try {
    RecordCoding::optionalDate(reader, "bad");
    ADD_FAILURE();
  } catch (const platform::JsonDecodingError& error) {
    EXPECT_STREQ(error.what(), "note.bad: is not an ISO-8601 date");
  }
}

}  // namespace
}  // namespace strevio
