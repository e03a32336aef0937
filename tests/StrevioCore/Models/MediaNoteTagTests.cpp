/*
 * Pins the order and exact strings of the note tags, which also serve as their ids and JSON form,
 * and checks that no near match decodes.
 */
#include "StrevioCore/Models/MediaNoteTag.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(MediaNoteTag, CasesInOrder) {
  const char* expected[] = {"general", "important", "todo", "quote", "question"};
  const auto& cases = MediaNoteTag::allCases();
  // This assertion stops the test on a mismatch, so the loop cannot read past the end of expected.
  ASSERT_EQ(cases.size(), std::size(expected));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), expected[i]);
    EXPECT_EQ(cases[i].id(), expected[i]);
    EXPECT_EQ(cases[i].toJson(), nlohmann::json(expected[i]));
    EXPECT_EQ(MediaNoteTag::fromJson(cases[i].toJson()), cases[i]);
  }
}

TEST(MediaNoteTag, ExactRawValuesOnly) {
  // Lookup neither trims nor folds case. The same mismatch is an empty optional from fromRawValue
  // but an exception from fromJson.
  for (const char* text : {"Important", "TODO", "general ", "note", ""}) {
    EXPECT_FALSE(MediaNoteTag::fromRawValue(text).has_value()) << text;
    EXPECT_THROW(MediaNoteTag::fromJson(std::string(text)), platform::JsonDecodingError) << text;
  }
  EXPECT_THROW(MediaNoteTag::fromJson(nullptr), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
