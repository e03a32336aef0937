/*
 * Checks the set of reasons for bridging in one table: raw names, English and Turkish labels,
 * which reasons mean a partial source, and the trips through JSON and raw strings. An unknown name
 * must throw when decoded.
 */
#include "StrevioCore/Engine/PartialMediaBridgeReason.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

TEST(PartialMediaBridgeReason, CasesLabelsAndPartialSources) {
  test::ScopedHome home;
  struct Row {
    const char* raw;
    const char* english;
    const char* turkish;
    bool partial;
  };
  // The rows stand in the order allCases() returns, since both are walked with one index; a new
  // case needs its row at the same position. The first three reasons concern files still arriving
  // and count as partial, the other three concern finished or remote sources.
  const Row rows[] = {
      {"incompleteDownloadExtension", "Incomplete download file (live bridge)",
       "Yarım inmiş dosya (canlı akış köprüsü)", true},
      {"sparsePreallocatedFile", "Partially downloaded torrent file (sparse)", "Kısmen inmiş torrent dosyası (seyrek)",
       true},
      {"activelyGrowingFile", "Actively downloading media", "İndirmesi devam eden medya", true},
      {"nonNativeLocalContainer", "Instant live container bridge", "Anlık canlı kapsayıcı köprüsü", false},
      {"nonNativeRemoteStream", "Live HTTP torrent/network stream bridge", "Canlı HTTP torrent/ağ akış köprüsü", false},
      {"avPlayerFailureFallback", "Fault-tolerant fallback bridge", "Hata toleranslı kurtarma köprüsü", false},
  };
  const auto& cases = PartialMediaBridgeReason::allCases();
  // Asserted rather than expected, because the loop indexes rows by the size of cases and would
  // otherwise read past the array.
  ASSERT_EQ(cases.size(), std::size(rows));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), rows[i].raw);
    EXPECT_EQ(cases[i].localizedLabel(tarn::TarnLanguage::en), rows[i].english);
    EXPECT_EQ(cases[i].localizedLabel(tarn::TarnLanguage::tr), rows[i].turkish);
    EXPECT_EQ(cases[i].isPartialOrTorrentSource(), rows[i].partial) << rows[i].raw;
    EXPECT_EQ(cases[i].toJson(), nlohmann::json(rows[i].raw));
    EXPECT_EQ(PartialMediaBridgeReason::fromJson(cases[i].toJson()), cases[i]);
    EXPECT_EQ(PartialMediaBridgeReason::fromRawValue(rows[i].raw), cases[i]);
  }
  // Without a stored preference and with an English system, the label is English.
  EXPECT_EQ(PartialMediaBridgeReason(PartialMediaBridgeReason::activelyGrowingFile).localizedLabel(),
            tarn::tarnText("Actively downloading media", "İndirmesi devam eden medya"));
  EXPECT_THROW(PartialMediaBridgeReason::fromJson(nlohmann::json("sparse")), platform::JsonDecodingError);
  // Six entries left in the set show that hashing and equality keep the cases distinct.
  std::unordered_set<PartialMediaBridgeReason> set(cases.begin(), cases.end());
  EXPECT_EQ(set.size(), 6u);
}

}  // namespace
}  // namespace strevio
