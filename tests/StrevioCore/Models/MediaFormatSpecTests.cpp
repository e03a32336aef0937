/*
 * Checks the two value types behind the catalog, the format category and the format spec, for
 * their stored form, JSON coding, equality and hashing.
 */
#include "StrevioCore/Models/MediaFormatSpec.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(MediaFormatCategory, CasesAndCoding) {
  const auto& cases = MediaFormatCategory::allCases();
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0], MediaFormatCategory::video);
  EXPECT_EQ(cases[1], MediaFormatCategory::audio);
  EXPECT_EQ(cases[0].id(), "video");
  EXPECT_EQ(cases[1].rawValue(), "audio");
  for (MediaFormatCategory category : cases) {
    EXPECT_EQ(MediaFormatCategory::fromJson(category.toJson()), category);
  }
  // Raw values are case-sensitive: "Video" is rejected, not folded to "video".
  EXPECT_THROW(MediaFormatCategory::fromJson(nlohmann::json("Video")), platform::JsonDecodingError);
  std::unordered_set<MediaFormatCategory> set(cases.begin(), cases.end());
  EXPECT_EQ(set.size(), 2u);
}

// Lower-casing happens on construction, so the id and the dotted label derived from the extension
// are lower case too, while the identifier is kept as given.
TEST(MediaFormatSpec, StoresTheExtensionLowerCased) {
  const MediaFormatSpec spec("MKV", MediaFormatCategory::video, "org.matroska.mkv");
  EXPECT_EQ(spec.ext(), "mkv");
  EXPECT_EQ(spec.id(), "mkv");
  EXPECT_EQ(spec.displayLabel(), ".mkv");
  EXPECT_EQ(spec.category(), MediaFormatCategory::video);
  EXPECT_EQ(spec.preferredUTI(), "org.matroska.mkv");
}

TEST(MediaFormatSpec, EqualityAndHashCoverAllFields) {
  const MediaFormatSpec a("mp3", MediaFormatCategory::audio, "public.mp3");
  EXPECT_EQ(a, MediaFormatSpec("MP3", MediaFormatCategory::audio, "public.mp3"));
  EXPECT_NE(a, MediaFormatSpec("mp3", MediaFormatCategory::video, "public.mp3"));
  EXPECT_NE(a, MediaFormatSpec("mp3", MediaFormatCategory::audio, "public.mpeg"));
  // "Mp3" is stored as "mp3" and collapses into the first element; the third differs in its
  // identifier alone and stays, giving two.
  std::unordered_set<MediaFormatSpec> set{a, MediaFormatSpec("Mp3", MediaFormatCategory::audio, "public.mp3"),
                                          MediaFormatSpec("mp3", MediaFormatCategory::audio, "other")};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace strevio
