/*
 * Checks how a live activity tile is built, written to JSON and read back. The constructor fills
 * in a missing symbol and clamps progress, whereas decoding takes values as they stand and rejects
 * wrong types, names or missing members. Strict reading has two entrances: fromJson throws, and
 * decode, which takes text, returns an empty optional for the same input. Most cases start from
 * the tile() helper and vary one property.
 */
#include "TarnKit/System/TarnLiveActivityTile.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;
using Tone = TarnLiveActivityTile::Tone;

// Builds a valid tile with fixed values for what the tests do not vary. The secondary metric is
// passed as absent, so a test that wants one sets the field afterwards.
TarnLiveActivityTile tile(TarnSuiteApp app, std::optional<double> progress = std::nullopt,
                          std::optional<std::string> symbol = std::nullopt, std::string title = "Mixer") {
  return TarnLiveActivityTile(app, sampleTime(), 88, title, "Mikser", "3 apps", std::nullopt, progress, symbol,
                              Tone::active, 5);
}

TEST(TarnLiveActivityTileTests, TheSymbolFallsBackToTheApplications) {
  // The application's own symbol is used only when none is passed; a string that is given is kept
  // as it is.
  EXPECT_EQ(tile(TarnSuiteApp::zandric).symbolName, "slider.horizontal.3");
  EXPECT_EQ(tile(TarnSuiteApp::sandrik).symbolName, "timer");
  EXPECT_EQ(tile(TarnSuiteApp::sandrik, std::nullopt, "").symbolName, "");
  EXPECT_EQ(tile(TarnSuiteApp::sandrik, std::nullopt, "bolt").symbolName, "bolt");
}

TEST(TarnLiveActivityTileTests, TheConstructorClampsProgress) {
  // Values are forced into 0 to 1: 1.3 becomes 1.0, -0.2 becomes 0.0 and 0.4 stays. Absent
  // progress stays absent and does not turn into 0.
  EXPECT_EQ(tile(TarnSuiteApp::zandric, 1.3).progress, 1.0);
  EXPECT_EQ(tile(TarnSuiteApp::zandric, -0.2).progress, 0.0);
  EXPECT_EQ(tile(TarnSuiteApp::zandric, 0.4).progress, 0.4);
  EXPECT_FALSE(tile(TarnSuiteApp::zandric).progress.has_value());
}

TEST(TarnLiveActivityTileTests, AbsentFiguresAreNotWrittenAndDecodeAbsent) {
  const auto plain = tile(TarnSuiteApp::zandric);
  const auto json = plain.toJson();
  EXPECT_FALSE(json.contains("secondaryMetric"));
  EXPECT_FALSE(json.contains("progress"));
  // The constructor takes eleven values; two of them, secondary metric and progress, are absent
  // here, which leaves nine members.
  EXPECT_EQ(json.size(), 9u);
  EXPECT_EQ(json["app"], "Zandric");
  EXPECT_EQ(json["tone"], "active");
  EXPECT_EQ(TarnLiveActivityTile::decode(plain.encoded()), plain);
  // An explicit null reads the same as a missing member for progress. For titleTR, which is
  // required, null is an error, as the next test shows.
  EXPECT_EQ(TarnLiveActivityTile::fromJson(with(json, "progress", nullptr)), plain);
  auto full = tile(TarnSuiteApp::norvik, 0.5);
  full.secondaryMetric = "2 GB";
  EXPECT_EQ(TarnLiveActivityTile::decode(full.encoded()), full);
}

TEST(TarnLiveActivityTileTests, DecodingIsStrict) {
  const auto json = tile(TarnSuiteApp::zandric).toJson();
  // Each value differs from a valid tile in one member, so a failure points to one cause. Names
  // match by exact case, and 4294967296 is one more than 32 bits can hold.
  const std::vector<nlohmann::json> bad = {
      with(json, "tone", "info"),   with(json, "tone", "Warning"),
      with(json, "app", "zandric"), with(json, "app", 3),
      without(json, "symbolName"),  without(json, "priority"),
      with(json, "priority", 1.5),  with(json, "senderPID", 4294967296LL),
      with(json, "progress", "1"),  with(json, "secondaryMetric", 2),
      without(json, "timestamp"),   with(json, "titleTR", nullptr),
  };
  for (const auto& value : bad) {
    SCOPED_TRACE(value.dump());
    EXPECT_THROW(TarnLiveActivityTile::fromJson(value), platform::JsonDecodingError);
    EXPECT_FALSE(TarnLiveActivityTile::decode(value.dump()).has_value());
  }
  // Decoding does not clamp as the constructor does: 4 comes back as 4.0.
  EXPECT_EQ(TarnLiveActivityTile::fromJson(with(json, "progress", 4)).progress, 4.0);
  EXPECT_EQ(TarnLiveActivityTile::fromJson(with(json, "symbolName", "")).symbolName, "");
}

TEST(TarnLiveActivityTileTests, IdentityIsTheApplicationsName) {
  // The two tiles differ only in title. They share an id because it comes from the application
  // alone, while equality also looks at the content.
  const auto a = tile(TarnSuiteApp::alcrinth, std::nullopt, std::nullopt, "Now playing");
  const auto b = tile(TarnSuiteApp::alcrinth, std::nullopt, std::nullopt, "Paused");
  EXPECT_EQ(a.id(), "Alcrinth");
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
}

TEST(TarnLiveActivityTileTests, TonesByRawValue) {
  EXPECT_EQ(TarnLiveActivityTile::toneFromRawValue("warning"), Tone::warning);
  EXPECT_FALSE(TarnLiveActivityTile::toneFromRawValue("Warning").has_value());
  // The order matters, since names[i] is compared with allTones[i]. A tone added to allTones needs
  // its name added here, or the loop will not reach it.
  const std::vector<std::string> names = {"neutral", "active", "success", "warning", "danger"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(TarnLiveActivityTile::rawValue(TarnLiveActivityTile::allTones[i]), names[i]);
    EXPECT_EQ(TarnLiveActivityTile::toneFromRawValue(names[i]), TarnLiveActivityTile::allTones[i]);
  }
}

TEST(TarnLiveActivityTileTests, ANonFiniteProgressCannotBeEncoded) {
  auto broken = tile(TarnSuiteApp::zandric);
  // Assigning the field goes round the constructor. JSON has no way to write NaN, so encoding has
  // to throw instead of producing text that cannot be read back.
  broken.progress = std::nan("");
  EXPECT_THROW((void)broken.encoded(), platform::JsonEncodingError);
  // NaN survives the constructor's clamp and is refused the same way.
  EXPECT_THROW((void)tile(TarnSuiteApp::zandric, std::nan("")).encoded(), platform::JsonEncodingError);
}

}  // namespace
}  // namespace tarn
