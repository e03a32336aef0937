/*
 * Checks how UTType maps identifiers and filename extensions to types and back, and which types
 * conform to which. A known extension leads to a declared type, while an unknown one still gets a
 * dynamic type, whose identifier string is enough to recover the extension. An unknown identifier
 * gives no type at all.
 */
#include "Platform/Types/UTType.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UTType, DeclaredTypesByIdentifierInAnyCase) {
  const auto mp4 = UTType::fromIdentifier("PUBLIC.MPEG-4");
  ASSERT_TRUE(mp4);
  // The result carries the declared spelling, not the one the caller passed in.
  EXPECT_EQ(mp4->identifier(), "public.mpeg-4");
  EXPECT_TRUE(mp4->isDeclared());
  EXPECT_EQ(*mp4, UTType::mpeg4Movie());
  EXPECT_EQ(mp4->preferredFilenameExtension(), "mp4");
  EXPECT_FALSE(UTType::fromIdentifier("com.example.nothing"));
  EXPECT_FALSE(UTType::fromIdentifier(""));
}

TEST(UTType, ExtensionsMapToDeclaredTypes) {
  struct Row {
    const char* extension;
    const char* identifier;
  };
  // Several extensions can lead to one type, as MOV and qt do, and an extension need not be the
  // preferred one to be found.
  const Row rows[] = {
      {"mp4", "public.mpeg-4"},     {"MOV", "com.apple.quicktime-movie"}, {"qt", "com.apple.quicktime-movie"},
      {"mpe", "public.mpeg"},       {"m3u8", "public.m3u-playlist"},      {"json", "public.json"},
      {"txt", "public.plain-text"}, {"aif", "public.aiff-audio"},         {"mkv", "org.matroska.mkv"},
  };
  for (const Row& row : rows) {
    const auto type = UTType::fromFilenameExtension(row.extension);
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(type) << row.extension;
    EXPECT_EQ(type->identifier(), row.identifier) << row.extension;
    EXPECT_TRUE(type->isDeclared()) << row.extension;
    EXPECT_TRUE(type->conforms(UTType::data())) << row.extension;
  }
  // An empty extension gives no type, not a dynamic one.
  EXPECT_FALSE(UTType::fromFilenameExtension(""));
}

TEST(UTType, UnknownExtensionsGetDynamicTypes) {
  const auto part = UTType::fromFilenameExtension("part");
  ASSERT_TRUE(part);
  EXPECT_TRUE(part->isDynamic());
  // With no supertype requested, a dynamic type conforms to data and item, but claims nothing more
  // specific such as movie.
  EXPECT_TRUE(part->conforms(UTType::data()));
  EXPECT_TRUE(part->conforms(UTType::item()));
  EXPECT_FALSE(part->conforms(UTType::movie()));
  EXPECT_EQ(part->preferredFilenameExtension(), "part");
  EXPECT_EQ(*part, *UTType::fromFilenameExtension("PART"));
  // These two differ only in punctuation, so the symbol must take part in the type's identity;
  // letter case, as the line above shows, must not.
  EXPECT_NE(*UTType::fromFilenameExtension("!qb"), *UTType::fromFilenameExtension("-qb"));
  EXPECT_NE(*part, *UTType::fromFilenameExtension("tmp"));
  // An extension whose declared type does not conform to the requested supertype.
  const auto textAsMovie = UTType::fromFilenameExtension("txt", UTType::movie());
  ASSERT_TRUE(textAsMovie);
  EXPECT_TRUE(textAsMovie->isDynamic());
  EXPECT_TRUE(textAsMovie->conforms(UTType::movie()));
}

// Conformance reaches through several levels and runs one way: video is a movie, but movie is not
// a video. Data does not conform to content, although an MPEG-4 movie conforms to both.
TEST(UTType, Conformance) {
  EXPECT_TRUE(UTType::mpeg4Movie().conforms(UTType::movie()));
  EXPECT_TRUE(UTType::mpeg4Movie().conforms(UTType::audiovisualContent()));
  EXPECT_TRUE(UTType::mpeg4Movie().conforms(UTType::data()));
  EXPECT_TRUE(UTType::mpeg4Movie().conforms(UTType::content()));
  EXPECT_FALSE(UTType::mpeg4Movie().conforms(UTType::audio()));
  EXPECT_TRUE(UTType::mp3().conforms(UTType::audio()));
  EXPECT_TRUE(UTType::video().conforms(UTType::movie()));
  EXPECT_FALSE(UTType::movie().conforms(UTType::video()));
  EXPECT_TRUE(UTType::json().conforms(UTType::text()));
  EXPECT_TRUE(UTType::plainText().conforms(UTType::data()));
  EXPECT_FALSE(UTType::data().conforms(UTType::content()));
}

TEST(UTType, FilenameExtensionsOfIdentifiers) {
  struct Case {
    std::string identifier;
    std::vector<std::string> expected;
  };
  // The slash, the dot and the capital test the round trip through the identifier: "a/b.C" must
  // come back as "a/b.c", with only the case changed.
  const std::string dynamicOfOddExtension = UTType::fromFilenameExtension("a/b.C")->identifier();
  // Vectors compare in order, so the order of the extensions counts too. A declared type without
  // extensions gives the same empty list as an unknown identifier. The four literal "dyn.ext."
  // rows carry no readable extension and must give an empty list, not a partial result.
  const Case cases[] = {
      {"public.mpeg", {"mpg", "mpeg", "mpe"}},
      {"PUBLIC.MPEG-4", {"mp4", "mpeg4"}},
      {"public.movie", {}},
      {UTType::fromFilenameExtension("zzqq")->identifier(), {"zzqq"}},
      {dynamicOfOddExtension, {"a/b.c"}},
      {"dyn.ext.", {}},
      {"dyn.ext.a-2", {}},
      {"dyn.ext.a-zz", {}},
      {"dyn.ext.A", {}},
      {"com.example.unknown", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(UTType::filenameExtensions(c.identifier), c.expected) << c.identifier;
}

}  // namespace
}  // namespace platform
