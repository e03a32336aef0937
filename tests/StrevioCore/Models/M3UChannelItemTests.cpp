/*
 * Pins an M3U channel from construction through JSON to its conversion into a media item. The
 * constructor trims the title and group, and toStrevioMediaItem() builds the display title from
 * them and the address. Decoding bypasses that trimming and returns stored text as it was.
 * Equality covers the id, so equal-looking channels can be distinct.
 */
#include "StrevioCore/Models/M3UChannelItem.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// Keeps the tests short; the text must be a valid address, as the parse result is unwrapped
// unchecked.
platform::Url url(std::string_view text) { return platform::Url::parse(text).value(); }

TEST(M3UChannelItem, InitialiserTrimsTitleAndGroup) {
  const M3UChannelItem channel(platform::Uuid(), "  News 24 \n", url("http://h/a.ts"), "\t World \n");
  EXPECT_EQ(channel.title, "News 24");
  EXPECT_EQ(channel.groupTitle, "World");

  // A blank group becomes no group at all, while a blank title stays as an empty string.
  const M3UChannelItem blank(platform::Uuid(), " \n ", url("http://h/a.ts"), "   ", url("https://h/logo.png"), -1.0);
  EXPECT_EQ(blank.title, "");
  EXPECT_EQ(blank.groupTitle, std::nullopt);
  EXPECT_EQ(blank.logoURL, url("https://h/logo.png"));
  EXPECT_EQ(blank.durationSeconds, -1.0);  // stored as given
}

TEST(M3UChannelItem, ToStrevioMediaItem) {
  struct Row {
    std::optional<std::string> group;
    std::string title;
    platform::Url address;
    std::optional<double> duration;
    std::string expectedTitle;
    bool expectedRemote;
    double expectedDuration;
  };
  // The group is put in front in brackets. A title that is empty after trimming is replaced by the
  // last part of the address without its extension, so "Evening.m3u8" gives "Evening"; "%20" is
  // left as written. Only the file address is not remote, and a missing duration becomes 0.
  const Row rows[] = {
      {"News", "Sample", url("http://h/a.ts"), std::nullopt, "[News] Sample", true, 0},
      {std::nullopt, "Sample", url("rtsp://h/a"), 30.0, "Sample", true, 30},
      {std::nullopt, "", platform::Url::fileURL("/tv/Local%20Clip.ts"), std::nullopt, "Local%20Clip", false, 0},
      {std::nullopt, "  ", url("https://h/Evening.m3u8"), std::nullopt, "Evening", true, 0},
  };
  for (const auto& row : rows) {
    const M3UChannelItem channel(platform::Uuid(), row.title, row.address, row.group, std::nullopt, row.duration);
    const StrevioMediaItem media = channel.toStrevioMediaItem();
    EXPECT_EQ(media.title, row.expectedTitle);
    EXPECT_EQ(media.url, row.address);
    EXPECT_EQ(media.isRemoteStream, row.expectedRemote);
    EXPECT_EQ(media.durationSeconds, row.expectedDuration);
    EXPECT_EQ(media.lastPositionSeconds, 0);
    // The media item gets an identity of its own, so it cannot be matched to its channel by id.
    EXPECT_NE(media.id(), channel.id());
  }
}

// Only id, title and url are written for a bare channel; absent optionals leave no key behind.
TEST(M3UChannelItem, JsonLeavesAbsentOptionalsOut) {
  const M3UChannelItem bare(platform::Uuid(), "A", url("http://h/a.ts"));
  const nlohmann::json json = bare.toJson();
  EXPECT_EQ(json.size(), 3u);
  EXPECT_EQ(M3UChannelItem::fromJson(json), bare);

  const M3UChannelItem full(platform::Uuid(), "B", url("http://h/b.ts"), "G", url("https://h/l.png"), 12.5);
  const nlohmann::json fullJson = full.toJson();
  EXPECT_EQ(fullJson["groupTitle"], "G");
  EXPECT_EQ(fullJson["logoURL"], "https://h/l.png");
  EXPECT_EQ(fullJson["durationSeconds"], 12.5);
  const M3UChannelItem decoded = M3UChannelItem::fromJson(fullJson);
  EXPECT_EQ(decoded, full);
  EXPECT_EQ(std::hash<M3UChannelItem>{}(decoded), std::hash<M3UChannelItem>{}(full));
}

TEST(M3UChannelItem, DecodingKeepsStoredValuesAndRequiresTheThreeKeys) {
  nlohmann::json json = M3UChannelItem(platform::Uuid(), "A", url("http://h/a.ts")).toJson();
  json["title"] = "  padded ";
  // An empty stored group stays an empty string and is not turned into an absent one, as the
  // constructor would do.
  json["groupTitle"] = "";
  json["durationSeconds"] = -1;
  const M3UChannelItem kept = M3UChannelItem::fromJson(json);
  EXPECT_EQ(kept.title, "  padded ");
  EXPECT_EQ(kept.groupTitle, "");
  EXPECT_EQ(kept.durationSeconds, -1.0);

  // These three are required. Each round starts from a full copy, so a single key is missing.
  for (const char* key : {"id", "title", "url"}) {
    nlohmann::json missing = json;
    missing.erase(key);
    EXPECT_THROW(M3UChannelItem::fromJson(missing), platform::JsonDecodingError) << key;
  }
  // An optional key may be absent, but a value of the wrong type still throws instead of being
  // dropped.
  nlohmann::json wrong = json;
  wrong["logoURL"] = 3;
  EXPECT_THROW(M3UChannelItem::fromJson(wrong), platform::JsonDecodingError);
}

TEST(M3UChannelItem, EqualityTakesEveryField) {
  const M3UChannelItem a(platform::Uuid(), "A", url("http://h/a.ts"), "G");
  M3UChannelItem b = a;
  EXPECT_EQ(a, b);
  b.groupTitle.reset();
  EXPECT_NE(a, b);
  // Same title, address and group as the first channel, so only the id can make the two differ.
  const M3UChannelItem otherIdentity(platform::Uuid(), "A", url("http://h/a.ts"), "G");
  EXPECT_NE(a, otherIdentity);
  std::unordered_set<M3UChannelItem> set{a, otherIdentity};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace strevio
