/*
 * Checks two derived forms of a preflight report: the container label shown for a file, and the
 * JSON written and read back. The label test feeds a table of path, detected container and
 * underlying extension through a fresh report per row. The JSON test builds one report in two
 * stages, first with optional fields absent and then filled in, and uses the second stage's JSON
 * as the base for the failing inputs.
 */
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

using platform::Url;

// A recognised container beats the file name, so a.mp4 detected as matroska is "MKV". With unknown
// or zeroFilledHead the underlying extension decides, then the path's own extension in capitals
// ("PART"), then "MEDIA". An empty underlying extension counts as absent, hence "WEIRD".
TEST(PartialMediaPreflightReport, EffectiveContainerLabel) {
  struct Row {
    const char* path;
    DetectedMediaContainer container;
    std::optional<std::string> underlying;
    const char* expected;
  };
  const Row rows[] = {
      {"/m/a.mp4", DetectedMediaContainer::matroska, "mp4", "MKV"},
      {"/m/a.mkv", DetectedMediaContainer::unknown, "mkv", "MKV"},
      {"/m/a.mkv.part", DetectedMediaContainer::zeroFilledHead, "mkv", "MKV"},
      {"/m/a.part", DetectedMediaContainer::unknown, std::nullopt, "PART"},
      {"/m/a.webm", DetectedMediaContainer::webm, "webm", "WebM"},
      {"/m/README", DetectedMediaContainer::unknown, std::nullopt, "MEDIA"},
      {"/m/a.weird", DetectedMediaContainer::unknown, "", "WEIRD"},
  };
  for (const Row& row : rows) {
    PartialMediaPreflightReport report{.url = Url::fileURL(row.path)};
    report.detectedContainer = row.container;
    report.underlyingExtension = row.underlying;
    EXPECT_EQ(report.effectiveContainerLabel(), row.expected) << row.path;
  }
}

TEST(PartialMediaPreflightReport, JsonLeavesOutAbsentOptionals) {
  PartialMediaPreflightReport report{.url = Url::fileURL("/downloads/a b.mp4")};
  report.fileExists = true;
  // Larger than 32 bits can hold, so a narrowed size would show up in the text below.
  report.logicalSizeBytes = 5'000'000'000;
  report.allocatedSizeBytes = 4096;
  report.detectedContainer = DetectedMediaContainer::mp4;
  report.underlyingExtension = "mp4";
  const nlohmann::json plain = report.toJson();
  // nlohmann::json sorts object keys by name, which makes comparing the whole text stable.
  EXPECT_EQ(plain.dump(),
            R"({"allocatedSizeBytes":4096,"detectedContainer":"mp4","fileExists":true,"hasCompanionControlFile":false,)"
            R"("isIncompleteExtension":false,"isLikelyIncompleteOrGrowing":false,"isRecentlyModified":false,)"
            R"("isSparseAllocated":false,"logicalSizeBytes":5000000000,"recommendedPlan":{"nativeDirect":{}},)"
            R"("underlyingExtension":"mp4","url":"file:///downloads/a%20b.mp4"})");
  EXPECT_EQ(PartialMediaPreflightReport::fromJson(plain), report);

  report.isSparseAllocated = true;
  report.estimatedDownloadedFraction = 0.25;
  report.isIncompleteExtension = true;
  report.wrapperExtension = "part";
  report.mp4Structure = MP4StructureProbe{true, false, false, true, true, {"ftyp", "mdat"}};
  report.isLikelyIncompleteOrGrowing = true;
  report.recommendedPlan =
      PartialMediaPlaybackPlan::liveStreamBridge(PartialMediaBridgeReason::incompleteDownloadExtension);
  const nlohmann::json full = report.toJson();
  EXPECT_EQ(full["estimatedDownloadedFraction"], 0.25);
  EXPECT_EQ(full["wrapperExtension"], "part");
  EXPECT_EQ(full["mp4Structure"]["discoveredBoxes"], nlohmann::json::array({"ftyp", "mdat"}));
  EXPECT_EQ(PartialMediaPreflightReport::fromJson(full), report);

  // Starts from the full object again for each key, so a throw can be blamed on that one missing
  // key.
  for (const char* key : {"url", "fileExists", "logicalSizeBytes", "detectedContainer", "recommendedPlan"}) {
    nlohmann::json missing = full;
    missing.erase(key);
    EXPECT_THROW(PartialMediaPreflightReport::fromJson(missing), platform::JsonDecodingError) << key;
  }
  nlohmann::json badUrl = full;
  badUrl["url"] = "not a url";
  EXPECT_THROW(PartialMediaPreflightReport::fromJson(badUrl), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
