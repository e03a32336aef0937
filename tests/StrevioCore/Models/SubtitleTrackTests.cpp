/*
 * Pins the subtitle track, which owns an ordered list of cues plus an offset and an optional
 * source address. Its constructor sorts the cues and replaces a non-finite offset, whereas
 * decoding keeps the stored order. Decoding is strict about the required keys and about the cues
 * inside, and equality covers the track's identity and its contents.
 */
#include "StrevioCore/Models/SubtitleTrack.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// Gives each cue a new identifier and a length of one second. Two cues made with the same
// arguments are therefore unequal.
SubtitleCue cueAt(double start, int64_t index, std::string text = "t") {
  return SubtitleCue(platform::Uuid(), index, start, start + 1, std::move(text));
}

// Gives each track a new identifier; name, language and format are fixed because the tests that
// use it vary the cues, offset and source.
SubtitleTrack makeTrack(std::vector<SubtitleCue> cues, double offset = 0,
                        std::optional<platform::Url> source = std::nullopt) {
  return SubtitleTrack(platform::Uuid(), "movie.en", "en", SubtitleFormat::srt, std::move(cues), offset,
                       std::move(source));
}

TEST(SubtitleTrack, InitialiserSortsByStartThenIndex) {
  // Two cues share the start 1 and arrive with index 2 before index 1, so the index has to break
  // the tie.
  SubtitleTrack track = makeTrack({cueAt(5, 3), cueAt(1, 2), cueAt(1, 1)});
  ASSERT_EQ(track.cues.size(), 3u);
  EXPECT_EQ(track.cues[0].startTime, 1);
  EXPECT_EQ(track.cues[0].index, 1);
  EXPECT_EQ(track.cues[1].startTime, 1);
  EXPECT_EQ(track.cues[1].index, 2);
  EXPECT_EQ(track.cues[2].startTime, 5);
  EXPECT_EQ(track.cues[2].index, 3);
}

TEST(SubtitleTrack, SortIsStableForEqualKeys) {
  // The three cues at start 2 and index 1 tie on both keys and must keep their given order: b, c,
  // d.
  SubtitleTrack track = makeTrack({cueAt(2, 1, "b"), cueAt(1, 1, "first"), cueAt(2, 1, "c"), cueAt(2, 1, "d")});
  std::vector<std::string> texts;
  for (const auto& cue : track.cues) texts.push_back(cue.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "b", "c", "d"}));
}

TEST(SubtitleTrack, NaNStartsDoNotBreakTheOrder) {
  std::vector<SubtitleCue> cues{cueAt(3, 1), cueAt(1, 2), cueAt(2, 3)};
  // Assigned after construction because the cue's constructor would turn NaN into 0. A plain
  // less-than treats NaN as equal to every number, which breaks the ordering rules that standard
  // sorting requires. The checks below expect the real numbers first, in order.
  cues[0].startTime = std::numeric_limits<double>::quiet_NaN();
  SubtitleTrack track = makeTrack(cues);
  EXPECT_EQ(track.cues[0].startTime, 1);
  EXPECT_EQ(track.cues[1].startTime, 2);
}

TEST(SubtitleTrack, OffsetMustBeFinite) {
  EXPECT_EQ(makeTrack({}, std::numeric_limits<double>::quiet_NaN()).offsetSeconds, 0);
  EXPECT_EQ(makeTrack({}, std::numeric_limits<double>::infinity()).offsetSeconds, 0);
  EXPECT_EQ(makeTrack({}, -2.5).offsetSeconds, -2.5);
}

TEST(SubtitleTrack, JsonOmitsAnAbsentSourceURL) {
  SubtitleTrack track = makeTrack({cueAt(1, 1)});
  const nlohmann::json json = track.toJson();
  // An absent source leaves the key out altogether; it is not written as null.
  EXPECT_FALSE(json.contains("sourceURL"));
  for (const char* key : {"id", "name", "languageCode", "format", "cues", "offsetSeconds"}) {
    EXPECT_TRUE(json.contains(key)) << key;
  }
  EXPECT_EQ(json["format"], "srt");
  const SubtitleTrack decoded = SubtitleTrack::fromJson(json);
  EXPECT_EQ(decoded, track);
  EXPECT_FALSE(decoded.sourceURL);
}

TEST(SubtitleTrack, JsonRoundTripWithSourceURL) {
  SubtitleTrack track = makeTrack({cueAt(1, 1), cueAt(2, 2)}, -1.5, platform::Url::fileURL("/m/a b.srt"));
  const nlohmann::json json = track.toJson();
  // The address is stored in escaped form, so the space in the path becomes %20.
  EXPECT_EQ(json["sourceURL"], "file:///m/a%20b.srt");
  EXPECT_EQ(SubtitleTrack::fromJson(json), track);
}

TEST(SubtitleTrack, DecodingKeepsCuesAsStored) {
  SubtitleTrack track = makeTrack({cueAt(1, 1), cueAt(5, 2)});
  nlohmann::json json = track.toJson();
  // Puts the later cue first in the stored data. Decoding leaves it there, and passing the same
  // cues through the constructor below sorts them again.
  std::swap(json["cues"][0], json["cues"][1]);
  const SubtitleTrack decoded = SubtitleTrack::fromJson(json);
  EXPECT_EQ(decoded.cues[0].startTime, 5);
  const SubtitleTrack rebuilt(decoded.id(), decoded.name, decoded.languageCode, decoded.format, decoded.cues);
  EXPECT_EQ(rebuilt.cues[0].startTime, 1);
}

TEST(SubtitleTrack, DecodingIsStrict) {
  const nlohmann::json good = makeTrack({cueAt(1, 1)}).toJson();
  // The source address is missing from this list because it is the one optional key.
  for (const char* key : {"id", "name", "languageCode", "format", "cues", "offsetSeconds"}) {
    nlohmann::json missing = good;
    missing.erase(key);
    EXPECT_THROW(SubtitleTrack::fromJson(missing), platform::JsonDecodingError) << key;
  }
  nlohmann::json upper = good;
  upper["format"] = "SRT";
  EXPECT_THROW(SubtitleTrack::fromJson(upper), platform::JsonDecodingError);
  // One faulty cue fails the whole track; it is not skipped.
  nlohmann::json badCue = good;
  badCue["cues"][0].erase("text");
  EXPECT_THROW(SubtitleTrack::fromJson(badCue), platform::JsonDecodingError);
  nlohmann::json badURL = good;
  badURL["sourceURL"] = "not a url";
  EXPECT_THROW(SubtitleTrack::fromJson(badURL), platform::JsonDecodingError);
}

TEST(SubtitleTrack, EqualityAndHash) {
  SubtitleTrack a = makeTrack({cueAt(1, 1)});
  SubtitleTrack b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SubtitleTrack>{}(a), std::hash<SubtitleTrack>{}(b));
  b.sourceURL = platform::Url::fileURL("/x.srt");
  EXPECT_NE(a, b);
  // Starts again from an equal copy, so that the next difference comes from the cue text alone.
  b = a;
  b.cues[0].text = "other";
  EXPECT_NE(a, b);
  // Both tracks look alike, but their identifiers differ, so the set keeps the two.
  std::unordered_set<SubtitleTrack> set{a, makeTrack({cueAt(1, 1)})};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace strevio
