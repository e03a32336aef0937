/*
 * Checks a record of hardware readings in which eight values are required and six sensor values
 * are optional. bare() and full() stand for the two ends, with no optional value and with all of
 * them, and the tests change one key or field from there. Decoding checks the presence and type of
 * a value but not its range, and the headline temperature is picked from whichever sensors are
 * set.
 */
#include "TarnKit/System/PardaneLiveStatus.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;

// The optional fields are empty rather than 0, because 0 would be a reading.
PardaneLiveStatus bare() {
  return PardaneLiveStatus(sampleTime(), 77, 12.5, 3.25, 61, 1024, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, 90, "nominal", std::nullopt);
}

PardaneLiveStatus full() {
  return PardaneLiveStatus(sampleTime(), 77, 12.5, 3.25, 61, 1024, 61.5, 55.0, 70.0, 2400, 18.75, 90, "fair", 98);
}

TEST(PardaneLiveStatusTests, AbsentOptionalsLeaveEightKeysAndDecodeBackEqual) {
  const auto json = bare().toJson();
  // The eight required keys; the six optional ones below bring the full record to 14.
  EXPECT_EQ(json.size(), 8u);
  for (const char* key :
       {"cpuTempCelsius", "gpuTempCelsius", "socTempCelsius", "fanMaxRPM", "systemWatts", "nvmeHealthPercent"}) {
    EXPECT_FALSE(json.contains(key)) << key;
  }
  EXPECT_EQ(PardaneLiveStatus::decode(bare().encoded()), bare());
  EXPECT_EQ(PardaneLiveStatus::decode(full().encoded()), full());
  EXPECT_EQ(full().toJson().size(), 14u);
}

TEST(PardaneLiveStatusTests, RequiredKeysMustBePresentAndOptionalsMayBeNull) {
  const auto json = full().toJson();
  for (const char* key : {"timestamp", "senderPID", "cpuTotalPercent", "gpuTotalPercent", "memoryUsedPercent",
                          "swapUsedBytes", "healthScore", "thermalState"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(PardaneLiveStatus::fromJson(without(json, key)), platform::JsonDecodingError);
    // Null is no way around a required key.
    EXPECT_THROW(PardaneLiveStatus::fromJson(with(json, key, nullptr)), platform::JsonDecodingError);
  }
  // A null and a missing optional key both have to give this same record, with the other values
  // untouched.
  auto expected = full();
  expected.fanMaxRPM.reset();
  EXPECT_EQ(PardaneLiveStatus::fromJson(with(json, "fanMaxRPM", nullptr)), expected);
  EXPECT_EQ(PardaneLiveStatus::fromJson(without(json, "fanMaxRPM")), expected);
}

TEST(PardaneLiveStatusTests, PresentOptionalsOfTheWrongTypeFail) {
  const auto json = bare().toJson();
  struct Row {
    std::string key;
    nlohmann::json value;
  };
  // An optional value may be absent, but once present it must have the right type: 2400.5 is no
  // whole number, true does not count as 1, and a list holding one number is no number. A wrong
  // type is not read as "absent".
  const std::vector<Row> rows = {
      {"cpuTempCelsius", "61"}, {"fanMaxRPM", 2400.5}, {"nvmeHealthPercent", true},
      {"systemWatts", {1}},     {"thermalState", 0},   {"cpuTotalPercent", "12"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_THROW(PardaneLiveStatus::fromJson(with(json, row.key, row.value)), platform::JsonDecodingError);
  }
  // No ranges: anything that is a number of the right kind decodes unchanged.
  const auto odd = PardaneLiveStatus::fromJson(with(with(json, "cpuTotalPercent", 250), "healthScore", -4));
  EXPECT_EQ(odd.cpuTotalPercent, 250);
  EXPECT_EQ(odd.healthScore, -4);
}

TEST(PardaneLiveStatusTests, HeadlineTemperature) {
  struct Row {
    std::optional<double> cpu, gpu, soc;
    std::optional<double> headline;
  };
  // The order is CPU, then SoC, then GPU, and the first one set wins. The last row shows that it
  // is not a maximum: with 40, 90 and 80 the headline is 40.
  const std::vector<Row> rows = {
      {61.5, std::nullopt, 70, 61.5},
      {std::nullopt, 55, 70, 70},
      {std::nullopt, 55, std::nullopt, 55},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {40, 90, 80, 40},
  };
  for (const auto& row : rows) {
    auto status = bare();
    status.cpuTempCelsius = row.cpu;
    status.gpuTempCelsius = row.gpu;
    status.socTempCelsius = row.soc;
    EXPECT_EQ(status.headlineTempCelsius(), row.headline);
  }
}

TEST(PardaneLiveStatusTests, ANonFiniteNumberCannotBeEncoded) {
  auto status = bare();
  status.cpuTotalPercent = std::nan("");
  EXPECT_THROW((void)status.encoded(), platform::JsonEncodingError);
  // The check also covers an optional field once it holds a value.
  auto optional = bare();
  optional.systemWatts = std::numeric_limits<double>::infinity();
  EXPECT_THROW((void)optional.encoded(), platform::JsonEncodingError);
}

}  // namespace
}  // namespace tarn
