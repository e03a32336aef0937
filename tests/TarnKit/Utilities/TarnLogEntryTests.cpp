/*
 * Checks that a log entry survives the trip to JSON and back, and that decoding is strict about
 * what it needs but lenient about extras. The tests share one constant entry; those that need bad
 * input encode it to a fresh JSON object and damage a single key, so a failure points to that key.
 */
#include "TarnKit/Utilities/TarnLogEntry.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace tarn {
namespace {

// The values are positional: id, timestamp, level, category, message, version, build. Most are
// strings, so swapping two of them still compiles.
const TarnLogEntry kEntry{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                          "2024-05-01T09:30:00.250Z",
                          TarnLogLevel::warn,
                          "playback",
                          "stalled at /movies/a.mkv",
                          "1.2.0",
                          "120"};

// The exact text is compared, so key order and the writer's escaping of "/" as "\/" are both fixed
// here.
TEST(TarnLogEntryTests, EncodesSevenSortedKeys) {
  EXPECT_EQ(platform::JsonWriter::write(kEntry.toJson()),
            R"({"build":"120","category":"playback","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","level":"warn",)"
            R"("message":"stalled at \/movies\/a.mkv","timestamp":"2024-05-01T09:30:00.250Z","version":"1.2.0"})");
  EXPECT_EQ(TarnLogEntry::fromJson(kEntry.toJson()), kEntry);
}

TEST(TarnLogEntryTests, DecodingNeedsEveryKeyWithTheRightType) {
  for (const char* key : {"id", "timestamp", "level", "category", "message", "version", "build"}) {
    nlohmann::json missing = kEntry.toJson();
    missing.erase(key);
    EXPECT_THROW(TarnLogEntry::fromJson(missing), platform::JsonDecodingError) << key;
    nlohmann::json wrongType = kEntry.toJson();
    // A number is wrong for all seven keys, since the level is also stored as a string.
    wrongType[key] = 5;
    EXPECT_THROW(TarnLogEntry::fromJson(wrongType), platform::JsonDecodingError) << key;
  }
  nlohmann::json unknownLevel = kEntry.toJson();
  unknownLevel["level"] = "fatal";
  EXPECT_THROW(TarnLogEntry::fromJson(unknownLevel), platform::JsonDecodingError);
  EXPECT_THROW(TarnLogEntry::fromJson(nlohmann::json::array()), platform::JsonDecodingError);

  // Unknown keys are ignored, so an entry with added fields can still be read.
  nlohmann::json extra = kEntry.toJson();
  extra["thread"] = "main";
  EXPECT_EQ(TarnLogEntry::fromJson(extra), kEntry);
}

}  // namespace
}  // namespace tarn
