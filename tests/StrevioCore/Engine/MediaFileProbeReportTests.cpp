/*
 * Checks the JSON form of a probe report: the exact text written, the round trip through the
 * parser, and which missing or mistyped keys make fromJson throw JsonDecodingError. A fully filled
 * report serves as the base, and the failure tests spoil one key at a time.
 */
#include "StrevioCore/Engine/MediaFileProbeReport.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace strevio {
namespace {

// Sets the optional fields as well, so each key appears in the JSON. The file size is above
// 4294967296 and would not survive a 32-bit integer.
MediaFileProbeReport fullReport() {
  MediaFileProbeReport report;
  report.path = "/media/movie.mkv";
  report.fileName = "movie.mkv";
  report.fileSizeBytes = 4'400'000'000;
  report.durationSeconds = 7265.2;
  report.width = 3840;
  report.height = 2160;
  report.nominalFrameRate = 23.976;
  report.videoCodecFourCC = "hvc1";
  report.isHDR = true;
  report.videoTrackCount = 1;
  report.audioTrackCount = 2;
  report.subtitleTrackCount = 4;
  report.audioSampleRateHz = 48000;
  report.audioChannelCount = 6;
  report.estimatedBitrateKbps = 4844.9;
  return report;
}

TEST(MediaFileProbeReport, WritesOneKeyPerFieldSorted) {
  // The comparison is on raw text, so it also fixes the key order and the writer's escaping of "/"
  // as "\/".
  EXPECT_EQ(platform::JsonWriter::write(fullReport().toJson()),
            R"({"audioChannelCount":6,"audioSampleRateHz":48000,"audioTrackCount":2,"durationSeconds":7265.2,)"
            R"("estimatedBitrateKbps":4844.9,"fileName":"movie.mkv","fileSizeBytes":4400000000,"height":2160,)"
            R"("isHDR":true,"nominalFrameRate":23.976,"path":"\/media\/movie.mkv","subtitleTrackCount":4,)"
            R"("videoCodecFourCC":"hvc1","videoTrackCount":1,"width":3840})");
}

TEST(MediaFileProbeReport, LeavesAbsentValuesOut) {
  MediaFileProbeReport report;
  report.path = "/a/tone.m4a";
  report.fileName = "tone.m4a";
  // Zero counts, a zero duration and false are still written; only optionals without a value are
  // dropped.
  EXPECT_EQ(platform::JsonWriter::write(report.toJson()),
            R"({"audioTrackCount":0,"durationSeconds":0,"fileName":"tone.m4a","fileSizeBytes":0,"isHDR":false,)"
            R"("path":"\/a\/tone.m4a","subtitleTrackCount":0,"videoTrackCount":0})");
}

TEST(MediaFileProbeReport, ReadsBackWhatItWrites) {
  MediaFileProbeReport sparse;
  sparse.path = "/x.mp3";
  sparse.fileName = "x.mp3";
  // An empty text is a value, unlike an absent one, and has to come back as such.
  sparse.videoCodecFourCC = "";
  for (const MediaFileProbeReport& report : {fullReport(), sparse, MediaFileProbeReport{}}) {
    auto text = platform::JsonWriter::write(report.toJson());
    auto value = platform::JsonReader::parse(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(MediaFileProbeReport::fromJson(*value), report) << text;
  }
}

TEST(MediaFileProbeReport, RequiresTheEightKeysOfFieldsThatAreAlwaysThere) {
  const char* required[] = {"path",  "fileName",        "fileSizeBytes",   "durationSeconds",
                            "isHDR", "videoTrackCount", "audioTrackCount", "subtitleTrackCount"};
  for (const char* key : required) {
    // A fresh copy for each pass leaves exactly one key missing, so a throw can only be due to
    // that key.
    nlohmann::json value = fullReport().toJson();
    value.erase(key);
    EXPECT_THROW(MediaFileProbeReport::fromJson(value), platform::JsonDecodingError) << key;
  }
  const char* optional[] = {"width",
                            "height",
                            "nominalFrameRate",
                            "videoCodecFourCC",
                            "audioSampleRateHz",
                            "audioChannelCount",
                            "estimatedBitrateKbps"};
  for (const char* key : optional) {
    nlohmann::json value = fullReport().toJson();
    value.erase(key);
    // A missing optional key is legal, matching toJson, which omits fields without a value.
    EXPECT_NO_THROW(MediaFileProbeReport::fromJson(value)) << key;
  }
}

TEST(MediaFileProbeReport, RejectsAKeyOfTheWrongType) {
  // No conversion is attempted: 1 does not pass for true, nor the text "2" for a number.
  const std::pair<const char*, nlohmann::json> rows[] = {
      {"width", "wide"}, {"isHDR", 1}, {"path", 5}, {"videoCodecFourCC", false}, {"durationSeconds", "2"}};
  for (const auto& [key, wrong] : rows) {
    nlohmann::json value = fullReport().toJson();
    value[key] = wrong;
    EXPECT_THROW(MediaFileProbeReport::fromJson(value), platform::JsonDecodingError) << key;
  }
}

}  // namespace
}  // namespace strevio
