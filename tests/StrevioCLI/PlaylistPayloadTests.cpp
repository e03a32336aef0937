/*
 * Checks that a playlist payload and its channel rows survive the trip to JSON and back, and that
 * jsonText() matches the general writer's output for toJson(). It also covers input that must be
 * refused.
 */
#include "StrevioCLI/PlaylistPayload.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "StrevioCLI/ChannelRow.h"

namespace strevio {
namespace {

TEST(PlaylistPayload, RowsLeaveAnAbsentGroupOutAndTheTextMatchesTheWriter) {
  const ChannelRow grouped{"A", "http://h/a.ts", "G"};
  const ChannelRow bare{"B", "file:///b.ts", std::nullopt};
  EXPECT_EQ(grouped.toJson(), (nlohmann::json{{"title", "A"}, {"url", "http://h/a.ts"}, {"group", "G"}}));
  EXPECT_FALSE(bare.toJson().contains("group"));
  PlaylistPayload payload;
  payload.count = 2;
  payload.channels = {grouped, bare};
  payload.summary = "s";
  EXPECT_EQ(PlaylistPayload::fromJson(payload.toJson()), payload);
  EXPECT_EQ(payload.jsonText(), platform::JsonWriter::write(payload.toJson()));

  // Mixes characters an encoder can get wrong: a two-byte UTF-8 letter, quotes, a backslash,
  // slashes and a tab.
  PlaylistPayload tricky;
  tricky.count = 1;
  tricky.channels = {{"Caf\xC3\xA9 \"Late\", \\ /", "https://h/a?b=c&d=%20", "G/H\t"}};
  tricky.summary = "Parsed 1 IPTV/M3U channel(s) from a\\b.m3u.";
  EXPECT_EQ(tricky.jsonText(), platform::JsonWriter::write(tricky.toJson()));
  EXPECT_EQ(PlaylistPayload().jsonText(), platform::JsonWriter::write(PlaylistPayload().toJson()));
  PlaylistPayload broken;
  // The byte 0xFF cannot occur in UTF-8, so encoding throws instead of giving text.
  broken.summary = "\xFF";
  EXPECT_THROW(broken.jsonText(), platform::JsonEncodingError);
  nlohmann::json missing = payload.toJson();
  // Unlike a row's group, count may not be absent.
  missing.erase("count");
  EXPECT_THROW(PlaylistPayload::fromJson(missing), platform::JsonDecodingError);
  EXPECT_THROW(ChannelRow::fromJson(nlohmann::json{{"title", "A"}}), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
