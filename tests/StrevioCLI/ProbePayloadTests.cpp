/*
 * Checks the JSON form of a probe result, with one sample payload feeding the exact-text
 * comparison, the trip through writer and reader, and the refusal of incomplete or mistyped
 * objects.
 */
#include "StrevioCLI/ProbePayload.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace strevio {
namespace {

// Leaves ok, isHDR and the video and subtitle track counts unset, so the write test also pins
// their defaults: true, false, 0 and 0. A value changed here must be changed in that test's
// literal too.
ProbePayload samplePayload() {
  ProbePayload payload;
  payload.report.path = "/m/tone.m4a";
  payload.report.fileName = "tone.m4a";
  payload.report.fileSizeBytes = 48000;
  payload.report.durationSeconds = 3;
  payload.report.audioTrackCount = 1;
  payload.report.audioSampleRateHz = 44100;
  payload.report.audioChannelCount = 2;
  payload.report.estimatedBitrateKbps = 128;
  payload.summary = "tone.m4a: audio-only \u00b7 3.0s \u00b7 video=0, audio=1, sub=0";
  return payload;
}

TEST(ProbePayload, WritesOkReportAndSummary) {
  // Compared as text, so the alphabetical key order and the escaped slash are part of the
  // expectation.
  EXPECT_EQ(platform::JsonWriter::write(samplePayload().toJson()),
            R"({"ok":true,"report":{"audioChannelCount":2,"audioSampleRateHz":44100,"audioTrackCount":1,)"
            R"("durationSeconds":3,"estimatedBitrateKbps":128,"fileName":"tone.m4a","fileSizeBytes":48000,)"
            R"("isHDR":false,"path":"\/m\/tone.m4a","subtitleTrackCount":0,"videoTrackCount":0},)"
            "\"summary\":\"tone.m4a: audio-only \u00b7 3.0s \u00b7 video=0, audio=1, sub=0\"}");
}

TEST(ProbePayload, ReadsBackWhatItWrites) {
  ProbePayload payload = samplePayload();
  auto value = platform::JsonReader::parse(platform::JsonWriter::write(payload.toJson()));
  ASSERT_TRUE(value.has_value());
  ProbePayload read = ProbePayload::fromJson(*value);
  EXPECT_EQ(read.ok, payload.ok);
  EXPECT_EQ(read.report, payload.report);
  EXPECT_EQ(read.summary, payload.summary);
}

TEST(ProbePayload, RequiresEveryKey) {
  for (const char* key : {"ok", "report", "summary"}) {
    nlohmann::json value = samplePayload().toJson();
    value.erase(key);
    EXPECT_THROW(ProbePayload::fromJson(value), platform::JsonDecodingError) << key;
  }
  // The nested report is as strict as the outer object. The value is built anew before the second
  // case because the first one has already damaged it.
  nlohmann::json value = samplePayload().toJson();
  value["report"].erase("isHDR");
  EXPECT_THROW(ProbePayload::fromJson(value), platform::JsonDecodingError);
  value = samplePayload().toJson();
  value["report"] = "not an object";
  EXPECT_THROW(ProbePayload::fromJson(value), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
