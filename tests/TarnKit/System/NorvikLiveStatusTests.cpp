/*
 * Checks two nested records: a system status and the optional offload progress inside it. The
 * tests build both with makeStatus and makeProgress, turn them into JSON, change single keys and
 * decode again, by fromJson, which throws on bad input, or by decode, which takes text and returns
 * an empty optional instead. Limits apply in the progress constructor only, so decoded values may
 * lie outside them. The last test covers the sums over virtual disks.
 */
#include "TarnKit/System/NorvikLiveStatus.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/System/NorvikOffloadLiveProgress.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;

// Only the two values that the constructor limits can be varied; the rest stay fixed, so that two
// calls with the same arguments compare equal.
NorvikOffloadLiveProgress makeProgress(int64_t totalSteps = 4, double fraction = 0.5) {
  return NorvikOffloadLiveProgress(sampleTime(), true, false, 2, totalSteps, fraction, "Freezing", "Donduruluyor",
                                   "Safari", "", 1'000'000, 4'000'000, {"Safari", "Mail"}, "warning");
}

// Without an argument the status carries no progress, which is the form whose JSON lacks that key.
NorvikLiveStatus makeStatus(std::optional<NorvikOffloadLiveProgress> progress = std::nullopt) {
  return NorvikLiveStatus(sampleTime(), 4242, 17'179'869'184, 12'000'000'000, 2'000'000'000, 69.85, 4'294'967'296,
                          1'073'741'824, 2, true, "warning", 82, 1, 50'000'000'000, 1'000'000, {"Pool A"}, 0, 0, 0, {},
                          2, 8'000'000'000, {"RAM 1", "RAM 2"}, 3, {501, 502, 503}, 900'000'000, std::move(progress));
}

TEST(NorvikOffloadLiveProgressTests, TheConstructorLimitsStepsAndFraction) {
  struct Row {
    int64_t totalSteps;
    double fraction;
    int64_t storedSteps;
    double storedFraction;
  };
  // Steps have a floor of 1, so 0 and -3 both become 1. The fraction is held between 0 and 1: -0.2
  // becomes 0 and 1.4 becomes 1. NaN, which compares false with both limits, must end as 0.
  const std::vector<Row> rows = {
      {0, -0.2, 1, 0}, {-3, 1.4, 1, 1}, {5, std::nan(""), 5, 0}, {1, 0.5, 1, 0.5}, {5, 0, 5, 0}, {5, 1, 5, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.totalSteps);
    const auto progress = makeProgress(row.totalSteps, row.fraction);
    EXPECT_EQ(progress.totalSteps, row.storedSteps);
    EXPECT_EQ(progress.fractionCompleted, row.storedFraction);
  }
}

TEST(NorvikOffloadLiveProgressTests, DecodingKeepsTheStoredValues) {
  // The constructor would turn these into 1 and 1.0. Decoding must not, so a reader of a decoded
  // record cannot rely on those ranges.
  const auto json = with(with(makeProgress().toJson(), "totalSteps", 0), "fractionCompleted", 1.5);
  const auto decoded = NorvikOffloadLiveProgress::fromJson(json);
  EXPECT_EQ(decoded.totalSteps, 0);
  EXPECT_EQ(decoded.fractionCompleted, 1.5);
}

TEST(NorvikOffloadLiveProgressTests, EveryKeyIsRequiredAndWrittenUnderItsFieldName) {
  const auto json = makeProgress().toJson();
  const std::vector<std::string> keys = {"timestamp",      "isRunning",         "isCompletedSummary", "stepIndex",
                                         "totalSteps",     "fractionCompleted", "phaseTitleEN",       "phaseTitleTR",
                                         "detailEN",       "detailTR",          "allocatedBytes",     "targetBytes",
                                         "frozenAppNames", "livePressure"};
  // The equal size together with the contains check for each name proves that no further key is
  // written.
  EXPECT_EQ(json.size(), keys.size());
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(json.contains(key));
    EXPECT_THROW(NorvikOffloadLiveProgress::fromJson(without(json, key)), platform::JsonDecodingError);
    EXPECT_THROW(NorvikOffloadLiveProgress::fromJson(with(json, key, nullptr)), platform::JsonDecodingError);
  }
  EXPECT_EQ(NorvikOffloadLiveProgress::fromJson(json), makeProgress());
}

TEST(NorvikLiveStatusTests, AnAbsentOrNullProgressDecodesAsAbsentAndIsNotWritten) {
  const auto json = makeStatus().toJson();
  EXPECT_FALSE(json.contains("offloadProgress"));
  // The encoded text is searched as well, since a null written there would not show in the object
  // from toJson.
  EXPECT_EQ(makeStatus().encoded().find("offloadProgress"), std::string::npos);
  EXPECT_EQ(NorvikLiveStatus::fromJson(json), makeStatus());
  // An explicit null means the same as a missing key, but for this one key only.
  EXPECT_EQ(NorvikLiveStatus::fromJson(with(json, "offloadProgress", nullptr)), makeStatus());
}

TEST(NorvikLiveStatusTests, ABrokenProgressFailsTheWholeStatus) {
  // A progress that is present but lacks one of its own keys is an error and is not downgraded to
  // "no progress". That would hide a damaged record behind a valid status.
  const auto json = with(makeStatus().toJson(), "offloadProgress", without(makeProgress().toJson(), "detailTR"));
  EXPECT_THROW(NorvikLiveStatus::fromJson(json), platform::JsonDecodingError);
  EXPECT_FALSE(NorvikLiveStatus::decode(json.dump()).has_value());
  EXPECT_THROW(NorvikLiveStatus::fromJson(with(json, "offloadProgress", "none")), platform::JsonDecodingError);
}

TEST(NorvikLiveStatusTests, EveryOtherKeyIsRequired) {
  const auto json = makeStatus(makeProgress()).toJson();
  // 26 required keys and offloadProgress, which is present here because the status was built with
  // one.
  EXPECT_EQ(json.size(), 27u);
  for (const auto& [key, value] : json.items()) {
    if (key == "offloadProgress") continue;
    SCOPED_TRACE(key);
    EXPECT_THROW(NorvikLiveStatus::fromJson(without(json, key)), platform::JsonDecodingError);
  }
}

TEST(NorvikLiveStatusTests, ValuesOfTheWrongJsonTypeFail) {
  const auto json = makeStatus().toJson();
  struct Row {
    std::string key;
    nlohmann::json value;
  };
  // Conversions are strict: 1 is no boolean, "2" is no number and 1.5 is no integer. Process
  // identifiers must fit a signed 32-bit integer, so 2147483648, one above its maximum, fails, and
  // so does an identifier inside a list. A timestamp is text without fractional seconds. 1e20 is
  // whole, but lies beyond the 64-bit range of about 9.2e18.
  const std::vector<Row> rows = {
      {"swapEncrypted", 1},
      {"swapEncrypted", "true"},
      {"swapFileCount", 1.5},
      {"swapFileCount", "2"},
      {"senderPID", 4294967296LL},
      {"senderPID", 2147483648LL},
      {"frozenPIDs", {1, 4294967296LL}},
      {"frozenPIDs", {1.5}},
      {"diskPoolNames", {"a", 2}},
      {"usedPercent", "69"},
      {"pressureLevel", 3},
      {"timestamp", 1769850900},
      {"timestamp", "2026-01-31T09:15:00.500Z"},
      {"healthScore", 1e20},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key + " " + row.value.dump());
    EXPECT_THROW(NorvikLiveStatus::fromJson(with(json, row.key, row.value)), platform::JsonDecodingError);
  }
  // A whole number written with a fraction is still that integer.
  EXPECT_EQ(NorvikLiveStatus::fromJson(with(json, "swapFileCount", 2.0)).swapFileCount, 2);
  // Unknown keys are ignored.
  EXPECT_EQ(NorvikLiveStatus::fromJson(with(json, "future", {1, 2})), makeStatus());
}

TEST(NorvikLiveStatusTests, EncodingAndDecodingGivesAnEqualRecord) {
  const auto status = makeStatus(makeProgress());
  const auto decoded = NorvikLiveStatus::decode(status.encoded());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, status);
  // Equality takes the progress into account, without which the comparison above would prove less.
  EXPECT_NE(makeStatus(), status);
  // Fractions of a second do not survive.
  auto late = status;
  // Adding 0.9 rather than a small fraction shows that the time is cut to the whole second:
  // rounding would give the next one.
  late.timestamp = sampleTime().addingTimeInterval(0.9);
  EXPECT_EQ(NorvikLiveStatus::decode(late.encoded())->timestamp, sampleTime());
}

TEST(NorvikLiveStatusTests, ANonFiniteNumberCannotBeEncoded) {
  // JSON has no notation for NaN or infinity, so encoding has to throw rather than write text that
  // no reader could decode.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    auto status = makeStatus();
    status.usedPercent = bad;
    EXPECT_THROW((void)status.encoded(), platform::JsonEncodingError);
    // The check must reach into the nested record too.
    auto nested = makeStatus(makeProgress());
    nested.offloadProgress->fractionCompleted = bad;
    EXPECT_THROW((void)nested.encoded(), platform::JsonEncodingError);
  }
}

TEST(NorvikLiveStatusTests, VirtualDiskFigures) {
  struct Row {
    int64_t pools, sparse, ram;
    int64_t poolVirtual, poolActual, sparseVirtual, sparseActual, ramBytes;
    bool expansion;
    int64_t capacity, actual;
  };
  // Expansion depends on the three counts, not on the bytes: the second row has bytes but no
  // disks, so it is false. The sums cover pools and sparse disks and ignore the counts: 10 + 30 =
  // 40 virtual and 20 + 40 = 60 actual, with the 50 RAM bytes left out. In the last two rows,
  // adding 5 to the largest or -5 to the smallest 64-bit value stays at that limit instead of
  // overflowing, which would be undefined behaviour for signed integers.
  const std::vector<Row> rows = {
      {0, 0, 2, 0, 0, 0, 0, 8'000, true, 0, 0},
      {0, 0, 0, 10, 20, 30, 40, 50, false, 40, 60},
      {1, 0, 0, 10, 20, 0, 0, 0, true, 10, 20},
      {0, 3, 0, 0, 0, 7, 9, 0, true, 7, 9},
      {1, 1, 0, std::numeric_limits<int64_t>::max(), 1, 5, 2, 0, true, std::numeric_limits<int64_t>::max(), 3},
      {1, 1, 0, std::numeric_limits<int64_t>::min(), 0, -5, 0, 0, true, std::numeric_limits<int64_t>::min(), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.poolVirtual);
    // The fields are assigned directly, so negative and extreme values reach the sums whatever the
    // constructor accepts.
    auto status = makeStatus();
    status.activeDiskPoolCount = row.pools;
    status.mountedSparseDiskCount = row.sparse;
    status.mountedRAMDiskCount = row.ram;
    status.diskPoolVirtualBytes = row.poolVirtual;
    status.diskPoolActualDiskBytes = row.poolActual;
    status.sparseDiskVirtualBytes = row.sparseVirtual;
    status.sparseDiskActualBytes = row.sparseActual;
    status.ramDiskTotalBytes = row.ramBytes;
    EXPECT_EQ(status.hasVirtualDiskExpansion(), row.expansion);
    EXPECT_EQ(status.totalVirtualPoolCapacityBytes(), row.capacity);
    EXPECT_EQ(status.totalVirtualDiskActualBytes(), row.actual);
  }
}

}  // namespace
}  // namespace tarn
