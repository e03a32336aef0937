/*
 * Pins down the table of command kinds: raw strings, execution styles, target applications and
 * JSON form. One test walks the whole list and compares totals, so adding, removing or restyling a
 * kind means updating the numbers here. Lookup by raw string gives an empty optional for unknown
 * text, while the JSON lookup throws.
 */
#include "TarnKit/System/TarnSuiteCommandKind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

namespace K = TarnSuiteCommandKinds;
using Style = TarnSuiteCommandExecutionStyle;

TEST(TarnSuiteCommandKind, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(K::fromRawValue("norvikSmartOffload"), TarnSuiteCommandKind::norvikSmartOffload);
  EXPECT_EQ(K::fromRawValue("NorvikSmartOffload"), std::nullopt);
  EXPECT_EQ(K::fromRawValue(""), std::nullopt);
  // The round trip also shows that no two kinds share a raw value, since a shared string could map
  // back to only one of them.
  for (const auto kind : K::allCases) EXPECT_EQ(K::fromRawValue(K::rawValue(kind)), kind);
}

TEST(TarnSuiteCommandKind, AllCasesInOrderWithTheStyleTotals) {
  // The size equals the sum of the three style totals checked below: 85 + 16 + 56 = 157.
  ASSERT_EQ(K::allCases.size(), 157u);
  EXPECT_EQ(K::allCases.front(), TarnSuiteCommandKind::norvikSmartOffload);
  EXPECT_EQ(K::allCases.back(), TarnSuiteCommandKind::brevaneOpenStudio);
  int headless = 0, overlay = 0, open = 0;
  std::set<TarnSuiteApp> targets;
  for (const auto kind : K::allCases) {
    switch (K::executionStyle(kind)) {
      case Style::headlessFeature: ++headless; break;
      case Style::overlayOrMiniUI: ++overlay; break;
      case Style::openUI: ++open; break;
    }
    EXPECT_EQ(K::isHeadlessFeature(kind), K::executionStyle(kind) == Style::headlessFeature);
    targets.insert(K::targetApp(kind));
    // Each raw value starts with its target's display name.
    const std::string app(TarnSuiteApps::rawValue(K::targetApp(kind)));
    // The application name is capitalised but the raw value begins in lower case, so the name is
    // lowered before the prefixes are compared.
    std::string lowered = app;
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(K::rawValue(kind)).substr(0, app.size()), lowered) << K::rawValue(kind);
  }
  EXPECT_EQ(headless, 85);
  EXPECT_EQ(overlay, 16);
  EXPECT_EQ(open, 56);
  // The set counts each target once, so the 157 kinds are spread over 42 applications, and yelbrin
  // is the target of none.
  EXPECT_EQ(targets.size(), 42u);
  EXPECT_FALSE(targets.contains(TarnSuiteApp::yelbrin));
}

TEST(TarnSuiteCommandKind, StylesOfSampleKinds) {
  EXPECT_EQ(K::executionStyle(TarnSuiteCommandKind::norvikToggleHUD), Style::overlayOrMiniUI);
  EXPECT_FALSE(K::isHeadlessFeature(TarnSuiteCommandKind::norvikToggleHUD));
  EXPECT_EQ(K::executionStyle(TarnSuiteCommandKind::quarnelProcessTree), Style::headlessFeature);
  EXPECT_TRUE(K::isHeadlessFeature(TarnSuiteCommandKind::quarnelProcessTree));
  EXPECT_EQ(K::targetApp(TarnSuiteCommandKind::strevioOpenMediaURL), TarnSuiteApp::strevio);
  EXPECT_EQ(K::executionStyle(TarnSuiteCommandKind::strevioOpenMediaURL), Style::openUI);
}

TEST(TarnSuiteCommandKind, JsonIsTheRawValueString) {
  EXPECT_EQ(K::toJson(TarnSuiteCommandKind::sarvelImportURI), nlohmann::json("sarvelImportURI"));
  EXPECT_EQ(K::fromJson(nlohmann::json("lindquelScanNow")), TarnSuiteCommandKind::lindquelScanNow);
  EXPECT_THROW(K::fromJson(nlohmann::json("lindquelscannow")), platform::JsonDecodingError);
  EXPECT_THROW(K::fromJson(nlohmann::json(3)), platform::JsonDecodingError);
}

TEST(TarnSuiteCommandExecutionStyle, RawValues) {
  for (const auto style : {Style::headlessFeature, Style::overlayOrMiniUI, Style::openUI})
    EXPECT_EQ(TarnSuiteCommandExecutionStyles::fromRawValue(TarnSuiteCommandExecutionStyles::rawValue(style)), style);
  EXPECT_EQ(TarnSuiteCommandExecutionStyles::rawValue(Style::overlayOrMiniUI), "overlayOrMiniUI");
  EXPECT_EQ(TarnSuiteCommandExecutionStyles::fromRawValue("OpenUI"), std::nullopt);
}

}  // namespace
}  // namespace tarn
