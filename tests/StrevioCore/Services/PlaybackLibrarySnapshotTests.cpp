/*
 * Pins down the JSON document a PlaybackLibrarySnapshot is saved as: its text form, what survives
 * a round trip, and which input is accepted. A filled library and a scan of the top-level names
 * serve the encoding cases, while the decoding cases start from handwritten JSON. Decoding is
 * lenient about members that are missing, null or unknown, but strict about the content of those
 * present: one bad value makes the whole document unreadable.
 */
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "tests/StrevioCore/Services/LibraryFixtures.h"

namespace strevio {
namespace {

using test::fileURL;
using test::kFixedDate;

// Puts data in each member, so that a field lost in encoding shows up in the round trip. Dates
// have to be whole seconds here, because the document drops fractions and the decoded library
// would no longer compare equal. The space in "film one" shows up as %20 in the URL but unescaped
// in the map keys.
PlaybackLibrarySnapshot fullLibrary() {
  PlaybackLibrarySnapshot library;
  library.playlist = {test::mediaItem(1, fileURL("/media/film one.mkv"), "Film", 5400, 12),
                      test::mediaItem(2, *platform::Url::parse("https://example.com/live.m3u8?x=1"), "Live")};
  library.resumePositions = {{"/media/film one.mkv", 12.5}};
  library.recentItems = {test::mediaItem(3, fileURL("/media/clip.mp4"), "Clip", 30)};
  library.settings.volume = 0.5;
  library.bookmarksByMedia = {{"/media/film one.mkv", {test::bookmarkAt(4, 60, "Intro")}}};
  library.notesByMedia = {{"/media/film one.mkv", {test::noteAt(5, 90, "Look here")}}};
  TVChannel tv = test::channel(6, 1, "Space");
  tv.videos = {TVVideoItem("vid", "Video", "Maker", 600, std::string("https://i.example/t.jpg"))};
  tv.lastRefreshedAt = kFixedDate;
  library.tvChannels = {tv};
  return library;
}

// Reads names from the text and not from parsed JSON, since a parsed object need not keep the
// order of its members. It relies on the two-space indent: in a line starting with two spaces and
// "playlist", the name begins at index 3 and its closing quote is at 11, giving 8 characters.
// Deeper lines have a space at index 2 and are skipped.
std::vector<std::string> topLevelNames(const std::string& document) {
  std::vector<std::string> names;
  std::istringstream lines(document);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 3 && line.compare(0, 3, "  \"") == 0) names.push_back(line.substr(3, line.find('"', 3) - 3));
  }
  return names;
}

// Alphabetical order, which is part of the document's form: a new member has to be placed here by
// name and not appended.
const std::vector<std::string> kMemberOrder = {"bookmarksByMedia", "notesByMedia", "playlist",  "recentItems",
                                               "resumePositions",  "settings",     "tvChannels"};

TEST(PlaybackLibrarySnapshot, DefaultLibrary) {
  const PlaybackLibrarySnapshot library;
  EXPECT_TRUE(library.playlist.empty());
  EXPECT_TRUE(library.resumePositions.empty());
  EXPECT_TRUE(library.recentItems.empty());
  EXPECT_EQ(library.settings, StrevioSettings::defaultSettings());
  EXPECT_TRUE(library.bookmarksByMedia.empty());
  EXPECT_TRUE(library.notesByMedia.empty());
  EXPECT_TRUE(library.tvChannels.empty());
  // The constructor takes its arguments in the order playlist, positions, recent items, settings,
  // bookmarks, notes, channels, which is not the order of the document.
  const PlaybackLibrarySnapshot memberwise({}, {}, {}, StrevioSettings(), {}, {}, {});
  EXPECT_EQ(memberwise, library);
}

TEST(PlaybackLibrarySnapshot, DocumentWritesAllSevenMembersInOrder) {
  const std::string empty = PlaybackLibrarySnapshot().encodeDocument();
  // Empty collections are written too, so a default library lists the same seven names as a full
  // one.
  EXPECT_EQ(topLevelNames(empty), kMemberOrder);
  const std::string full = fullLibrary().encodeDocument();
  EXPECT_EQ(topLevelNames(full), kMemberOrder);
  EXPECT_EQ(full.front(), '{');
  // Pretty-printed: one member per line.
  EXPECT_NE(full.find("\n  \"playlist\" : [\n"), std::string::npos) << full;
}

TEST(PlaybackLibrarySnapshot, DocumentForms) {
  const std::string document = fullLibrary().encodeDocument();
  // These are matched as exact text, including the space on both sides of the colon. The comma
  // after 5400 shows that a whole number is written without a decimal part.
  const char* expectedLines[] = {
      // UUIDs upper-case, dates whole seconds in UTC, URLs as absolute text (slashes escaped).
      R"("id" : "AB000000-0000-0000-0000-000000000001")",
      R"("addedAt" : "2024-05-01T12:00:00Z")",
      R"("url" : "file:\/\/\/media\/film%20one.mkv")",
      R"("url" : "https:\/\/example.com\/live.m3u8?x=1")",
      R"("\/media\/film one.mkv" : 12.5)",
      R"("durationSeconds" : 5400,)",
      R"("lastRefreshedAt" : "2024-05-01T12:00:00Z")",
      R"("thumbnailURLString" : "https:\/\/i.example\/t.jpg")",
      R"("iconSymbol" : "sparkles")",
  };
  for (const char* line : expectedLines) EXPECT_NE(document.find(line), std::string::npos) << line << "\n" << document;
  // An unset value has to be left out and not written as null. The search covers the entire text,
  // so no title or label in the sample library may contain that word.
  EXPECT_EQ(document.find("null"), std::string::npos);
}

TEST(PlaybackLibrarySnapshot, RoundTrip) {
  const PlaybackLibrarySnapshot library = fullLibrary();
  const auto decoded = PlaybackLibrarySnapshot::decodeDocument(library.encodeDocument());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, library);
  // Encoding the decoded library has to give the same bytes, so loading and saving without a
  // change does not alter the document.
  EXPECT_EQ(decoded->encodeDocument(), library.encodeDocument());
}

TEST(PlaybackLibrarySnapshot, FractionalDatesAreWrittenToTheSecond) {
  PlaybackLibrarySnapshot library;
  library.playlist = {test::mediaItem(1, fileURL("/a.mkv"))};
  // The fraction is cut off, not rounded: .875 would round up to 12:00:01, but the date read back
  // is 12:00:00.
  library.playlist[0].addedAt = platform::Date(1714564800.875);
  const auto decoded = PlaybackLibrarySnapshot::decodeDocument(library.encodeDocument());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->playlist[0].addedAt, kFixedDate);
}

TEST(PlaybackLibrarySnapshot, TolerantDecoding) {
  // The channel gives just a name and an interest query, and its other fields are filled in. The
  // query is required: a channel with only a name is among the unreadable documents below. The
  // unknown member is skipped.
  const auto onlyChannels = PlaybackLibrarySnapshot::decodeDocument(
      R"({"tvChannels": [{"name": "Space", "interestQuery": "uzay, astronomy"}], "unknown": [1, 2]})");
  ASSERT_TRUE(onlyChannels);
  ASSERT_EQ(onlyChannels->tvChannels.size(), 1u);
  EXPECT_EQ(onlyChannels->tvChannels[0].iconSymbol, "sparkles");
  EXPECT_TRUE(onlyChannels->playlist.empty());
  EXPECT_EQ(onlyChannels->settings, StrevioSettings::defaultSettings());
  EXPECT_EQ(topLevelNames(onlyChannels->encodeDocument()), kMemberOrder);

  // Null for a whole member means its default. Null in place of the document, or as the value of
  // one resume position, is refused.
  const auto nulls = PlaybackLibrarySnapshot::decodeDocument(
      R"({"settings": null, "playlist": null, "recentItems": null, "resumePositions": null,
          "bookmarksByMedia": null, "notesByMedia": null, "tvChannels": null})");
  ASSERT_TRUE(nulls);
  EXPECT_EQ(*nulls, PlaybackLibrarySnapshot());

  const auto empty = PlaybackLibrarySnapshot::decodeDocument("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, PlaybackLibrarySnapshot());
}

TEST(PlaybackLibrarySnapshot, KeysEqualUnderCanonicalEquivalenceAreOne) {
  // "é" precomposed and as "e" with a combining accent.
  const auto decoded = PlaybackLibrarySnapshot::decodeDocument(R"({
      "resumePositions": {"/m/caf\u00e9.mkv": 10, "/m/cafe\u0301.mkv": 20},
      "bookmarksByMedia": {
        "/m/caf\u00e9.mkv": [{"id": "AB000000-0000-0000-0000-000000000001", "timestampSeconds": 1, "label": "a",
                              "createdAt": "2024-05-01T12:00:00Z"}],
        "/m/cafe\u0301.mkv": [{"id": "AB000000-0000-0000-0000-000000000002", "timestampSeconds": 2, "label": "b",
                              "createdAt": "2024-05-01T12:00:00Z"}]}})");
  ASSERT_TRUE(decoded);
  // The two spellings collapse into one key. Which of the positions 10 and 20 wins is not fixed
  // here, only that one remains.
  ASSERT_EQ(decoded->resumePositions.size(), 1u);
  // The surviving key is the composed spelling, the form that mediaKey gives for file paths.
  EXPECT_EQ(decoded->resumePositions.begin()->first, "/m/caf\u00e9.mkv");
  ASSERT_EQ(decoded->bookmarksByMedia.size(), 1u);
  // Lists under equal keys are joined, so neither spelling loses its bookmark.
  EXPECT_EQ(decoded->bookmarksByMedia.begin()->second.size(), 2u);
}

TEST(PlaybackLibrarySnapshot, UnreadableDocuments) {
  // Each row breaks one rule: cut-off text, a top level that is not an object, a member of the
  // wrong type, or a record with a missing or invalid field. 1e400 is valid JSON but too large for
  // a double. The byte 0xff is not valid UTF-8 and spoils the document even inside an unknown
  // member, and text after the closing brace is refused as well.
  const char* rows[] = {
      "",
      "{",
      R"({"playlist": [)",
      "[]",
      "null",
      "42",
      R"({"playlist": 5})",
      R"({"playlist": {}})",
      R"({"resumePositions": []})",
      R"({"resumePositions": {"/a": "ten"}})",
      R"({"resumePositions": {"/a": null}})",
      R"({"resumePositions": {"/a": 1e400}})",
      R"({"settings": 3})",
      R"({"settings": {"playbackRate": "fast"}})",
      R"({"bookmarksByMedia": {"/a": {}}})",
      R"({"bookmarksByMedia": {"/a": [{"id": "AB000000-0000-0000-0000-000000000001", "timestampSeconds": 1}]}})",
      R"({"notesByMedia": {"/a": [{"tag": "unknown"}]}})",
      R"({"tvChannels": [{"name": "x"}]})",
      // One malformed record spoils the document.
      R"({"playlist": [{"id": "AB000000-0000-0000-0000-000000000001", "title": "t", "url": "file:///a",
          "isRemoteStream": false, "durationSeconds": 1, "lastPositionSeconds": 0, "addedAt": "2024-05-01"}]})",
      // Dates are read only without a fraction of a second.
      R"({"playlist": [{"id": "AB000000-0000-0000-0000-000000000001", "title": "t", "url": "file:///a",
          "isRemoteStream": false, "durationSeconds": 1, "lastPositionSeconds": 0,
          "addedAt": "2024-05-01T12:00:00.250Z"}]})",
      "{\"playlist\": [], \"x\": \"\xff\"}",
      R"({"playlist": []} trailing)",
  };
  // Failure is reported as an empty result and not as an exception, so a caller has to check the
  // result before using it.
  for (const char* row : rows) EXPECT_FALSE(PlaybackLibrarySnapshot::decodeDocument(row)) << row;
}

TEST(PlaybackLibrarySnapshot, NonFiniteNumbersCannotBeWritten) {
  PlaybackLibrarySnapshot library;
  // JSON has no number for infinity, so encoding throws and yields no document. Code that fills
  // the map has to keep such values out beforehand.
  library.resumePositions["/a"] = std::numeric_limits<double>::infinity();
  EXPECT_THROW(library.encodeDocument(), platform::JsonEncodingError);
}

}  // namespace
}  // namespace strevio
