/*
 * Covers the media record from creation to storage. The constructor tidies its input: a blank
 * title is inferred from the address, a stream flag that is not given follows the scheme, and
 * unusable times become 0. Later assignments and the JSON decoder bypass that tidying and keep
 * values as they are. Records are compared in two ways: equality looks at their values, while
 * canonicalKey depends on the address alone and so matches separate records of the same media.
 */
#include "StrevioCore/Models/StrevioMediaItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A fatal assertion cannot be used in a function that returns a value. The fallback address lets
// the test run on after the reported failure without dereferencing an empty optional.
platform::Url url(std::string_view text) {
  auto parsed = platform::Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(platform::Url::fileURL("/invalid"));
}

// The added date is a whole second, so it survives the JSON round trip unchanged.
StrevioMediaItem item(std::optional<std::string> title, const platform::Url& address,
                      std::optional<bool> isRemote = std::nullopt, double duration = 0, double position = 0) {
  return StrevioMediaItem(platform::Uuid(), std::move(title), address, isRemote, duration, position,
                          platform::Date(1700000000));
}

TEST(StrevioMediaItem, InferredTitles) {
  struct Row {
    platform::Url address;
    std::string expected;
  };
  // The title is the decoded last path component without its extension. A download suffix goes
  // first, in either case, then one more extension: clip.mp4.part gives clip, while archive.tar.gz
  // loses only .gz. A name that is missing, blank or not UTF-8 falls back to the host, without its
  // port. If the host cannot be used either, the whole address text is the title, so the result is
  // never blank here.
  const Row rows[] = {
      {url("https://example.com/videos/Holiday%20Trip.MOV"), "Holiday Trip"},
      {platform::Url::fileURL("/Movies/100% Pure.mp4"), "100% Pure"},
      {platform::Url::fileURL("/dl/clip.mp4.part"), "clip"},
      {platform::Url::fileURL("/dl/clip.part"), "clip"},
      {platform::Url::fileURL("/dl/Film.MKV.CRDOWNLOAD"), "Film"},
      {platform::Url::fileURL("/dl/archive.tar.gz"), "archive.tar"},
      {platform::Url::fileURL("/dl/README"), "README"},
      {url("https://example.com"), "example.com"},
      {url("https://example.com/"), "example.com"},
      {url("http://cdn.example.com/live/stream.m3u8?token=a%2Fb"), "stream"},
      {url("http://example.com/%20%20.mp4"), "example.com"},  // blank after decoding
      {url("http://example.com/%FF%FE.mp4"), "example.com"},  // escapes of bytes that are no UTF-8
      {url("http://example.com/caf%C3%A9.mp4"), "caf\xC3\xA9"},
      {url("http://%FF/"), "http://%FF/"},
      {url("file:///"), "file:///"},  // neither a file name nor a host
      {url("rtsp://camera.local:554/"), "camera.local"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(StrevioMediaItem::inferTitle(row.address), row.expected) << row.address.absoluteString();
  }
}

TEST(StrevioMediaItem, GivenTitleIsTrimmedAndBlankOnesAreInferred) {
  const platform::Url address = platform::Url::fileURL("/Movies/Talk.mkv");
  EXPECT_EQ(item("  Keynote \n", address).title, "Keynote");
  EXPECT_EQ(item(" \t\n ", address).title, "Talk");
  EXPECT_EQ(item("", address).title, "Talk");
  EXPECT_EQ(item(std::nullopt, address).title, "Talk");
}

TEST(StrevioMediaItem, StreamFlagFollowsTheSchemeUnlessGiven) {
  struct Row {
    const char* address;
    std::optional<bool> given;
    bool expected;
  };
  // The scheme is matched without regard to case, and http and https count as streams while rtsp
  // does not. A given flag wins in both directions, even against the scheme.
  const Row rows[] = {
      {"HTTPS://example.com/a.m3u8", std::nullopt, true},
      {"http://example.com/a.ts", std::nullopt, true},
      {"rtsp://example.com/a", std::nullopt, false},
      {"file:///a/b.mp4", std::nullopt, false},
      {"relative/b.mp4", std::nullopt, false},
      {"https://example.com/a.mp4", false, false},
      {"file:///a/b.mp4", true, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(item("x", url(row.address), row.given).isRemoteStream, row.expected) << row.address;
  }
}

TEST(StrevioMediaItem, InitialiserCleansTimesButLaterChangesStay) {
  const platform::Url address = platform::Url::fileURL("/a.mp4");
  // Both times get the same bad value, and each must become 0 by itself. The same value is then
  // assigned directly to show that the field does not clean it.
  for (double bad : {kNaN, kInf, -kInf, -5.0}) {
    StrevioMediaItem media = item("x", address, std::nullopt, bad, bad);
    EXPECT_EQ(media.durationSeconds, 0) << bad;
    EXPECT_EQ(media.lastPositionSeconds, 0) << bad;
    media.durationSeconds = bad;
    media.title = "  ";
    // NaN is not equal to itself, so EXPECT_EQ would fail even when the value was kept.
    if (std::isnan(bad)) {
      EXPECT_TRUE(std::isnan(media.durationSeconds));
    } else {
      EXPECT_EQ(media.durationSeconds, bad);
    }
    EXPECT_EQ(media.title, "  ");
  }
  EXPECT_EQ(item("x", address, std::nullopt, 12.5, 3).durationSeconds, 12.5);
}

TEST(StrevioMediaItem, CanonicalKey) {
  // For files the key is the decoded path with dot segments resolved: old/.. cancels out and %20
  // becomes a blank.
  EXPECT_EQ(item("x", url("file:///Movies/old/../New%20Clip.mp4")).canonicalKey(), "/Movies/New Clip.mp4");
  EXPECT_EQ(item("x", url("file:///Movies/./a.mp4")).canonicalKey(), "/Movies/a.mp4");
  // Web addresses are kept letter for letter, dot segments and host case included, so two
  // spellings of one address give two keys.
  EXPECT_EQ(item("x", url("https://Example.com/Live/../a.m3u8")).canonicalKey(), "https://Example.com/Live/../a.m3u8");
  EXPECT_NE(item("x", url("https://example.com/A.m3u8")).canonicalKey(),
            item("x", url("https://example.com/a.m3u8")).canonicalKey());
  // Separately created records of the same media differ as values but share the key.
  const StrevioMediaItem a = item("x", platform::Url::fileURL("/a.mp4"));
  const StrevioMediaItem b = item("x", platform::Url::fileURL("/a.mp4"));
  // The two records have different ids, which is enough to make them unequal.
  EXPECT_NE(a, b);
  EXPECT_EQ(a.canonicalKey(), b.canonicalKey());
}

// One rule for every key: decoded and composed when the path is UTF-8 text; otherwise percent-encoded
// behind "file://", the same for every spelling of the same bytes and different for different bytes.
TEST(StrevioMediaItem, CanonicalKeyOfEveryPath) {
  // %E9 alone is not valid UTF-8, so such a path stays encoded, with its hex digits in upper case
  // and its dot segments resolved. One such byte decides for the whole path: the valid %20 and
  // %C3%A9 beside it stay encoded too. In the Cafe rows, e with a combining accent and the single
  // composed letter must give one key. The web address keeps its text, as it does elsewhere.
  const struct {
    const char* url;
    const char* key;
  } rows[] = {
      {"file:///media/caf%E9.mkv", "file:///media/caf%E9.mkv"},
      {"file:///media/caf%e9.mkv", "file:///media/caf%E9.mkv"},
      {"file:///media/old/../caf%E9.mkv", "file:///media/caf%E9.mkv"},
      {"file:///media/caf%E8.mkv", "file:///media/caf%E8.mkv"},
      {"file:///media/%E9t%E9%20%C3%A9.mkv", "file:///media/%E9t%E9%20%C3%A9.mkv"},
      // A name that really holds "%E9" is UTF-8 text: it keeps its decoded form, which differs from the above.
      {"file:///media/caf%25E9.mkv", "/media/caf%E9.mkv"},
      {"file:///media/Cafe%CC%81.mkv", "/media/Caf\u00e9.mkv"},
      {"file:///media/Caf%C3%A9.mkv", "/media/Caf\u00e9.mkv"},
      {"https://example.com/caf%E9.m3u8", "https://example.com/caf%E9.m3u8"},
  };
  for (const auto& row : rows) {
    const platform::Url address = url(row.url);
    // The static form and the member must agree, so a key can be worked out from an address
    // without building a record.
    EXPECT_EQ(StrevioMediaItem::canonicalKey(address), row.key) << row.url;
    EXPECT_EQ(item("x", address).canonicalKey(), row.key) << row.url;
  }
}

TEST(StrevioMediaItem, JsonRoundTripWritesAllSevenKeys) {
  const StrevioMediaItem original =
      item("Talk", platform::Url::fileURL("/Movies/Talk one.mkv"), std::nullopt, 90.5, 12);
  const nlohmann::json json = original.toJson();
  // The count catches an extra member, which the checks by key would miss.
  EXPECT_EQ(json.size(), 7u);
  EXPECT_EQ(json["url"], "file:///Movies/Talk%20one.mkv");
  EXPECT_EQ(json["addedAt"], "2023-11-14T22:13:20Z");
  EXPECT_EQ(json["id"], original.id().uuidString());
  EXPECT_EQ(json["isRemoteStream"], false);
  const StrevioMediaItem decoded = StrevioMediaItem::fromJson(json);
  EXPECT_EQ(decoded, original);
  // Equal records must hash alike, or a hashed set would not find a decoded copy.
  EXPECT_EQ(std::hash<StrevioMediaItem>{}(decoded), std::hash<StrevioMediaItem>{}(original));
}

TEST(StrevioMediaItem, DecodingIsStrictAndKeepsStoredValues) {
  const nlohmann::json base = item("Talk", platform::Url::fileURL("/a.mkv")).toJson();

  // Each of these would come out differently from the constructor: -4 would become 0, the blank
  // title would be inferred, and the flag would be false for a file address.
  nlohmann::json raw = base;
  raw["durationSeconds"] = -4;
  raw["title"] = "  ";
  raw["isRemoteStream"] = true;
  const StrevioMediaItem kept = StrevioMediaItem::fromJson(raw);
  EXPECT_EQ(kept.durationSeconds, -4);
  EXPECT_EQ(kept.title, "  ");
  EXPECT_TRUE(kept.isRemoteStream);

  // Even the title and the stream flag are required, though the constructor could infer them.
  for (const char* key :
       {"id", "title", "url", "isRemoteStream", "durationSeconds", "lastPositionSeconds", "addedAt"}) {
    nlohmann::json missing = base;
    missing.erase(key);
    EXPECT_THROW(StrevioMediaItem::fromJson(missing), platform::JsonDecodingError) << key;
  }
  // The blank makes a b an invalid address, and the date must be ISO text, not a number of
  // seconds.
  const std::pair<const char*, nlohmann::json> wrongTypes[] = {
      {"id", "not-a-uuid"},     {"url", "a b"},          {"isRemoteStream", "true"},
      {"durationSeconds", "1"}, {"addedAt", 1700000000}, {"title", 5},
  };
  for (const auto& [key, value] : wrongTypes) {
    nlohmann::json wrong = base;
    wrong[key] = value;
    EXPECT_THROW(StrevioMediaItem::fromJson(wrong), platform::JsonDecodingError) << key;
  }
}

TEST(StrevioMediaItem, EqualityAndHashTakeEveryField) {
  const StrevioMediaItem original = item("Talk", platform::Url::fileURL("/a.mkv"));
  std::unordered_set<StrevioMediaItem> set{original};
  StrevioMediaItem changed = original;
  EXPECT_EQ(changed, original);
  changed.lastPositionSeconds = 1;
  EXPECT_NE(changed, original);
  // Restoring the copy first makes addedAt the only difference.
  changed = original;
  changed.addedAt = platform::Date(1);
  EXPECT_NE(changed, original);
  // The set holds its own copy, so the edits to changed do not disturb the lookup.
  EXPECT_EQ(set.count(original), 1u);
}

}  // namespace
}  // namespace strevio
