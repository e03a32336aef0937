/*
 * Checks that a YouTubeTVError keeps its case and raw detail and builds its message only when
 * errorDescription() or what() is called. The language is shared state set through
 * TarnLanguage::setCurrent, so each group of reads first switches it.
 */
#include "StrevioCore/Services/YouTubeTVError.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using tarn::TarnLanguage;

class YouTubeTVErrorTests : public test::LocalizedTextTest {};

TEST_F(YouTubeTVErrorTests, DescribesItselfInTheLanguageInForceWhenRead) {
  const struct {
    YouTubeTVError error;
    std::string english;
    std::string turkish;
  } rows[] = {
      {YouTubeTVError::searchFailed("exit 1"), "Could not fetch YouTube videos for this channel: exit 1",
       "Bu kanal için YouTube videoları getirilemedi: exit 1"},
      {YouTubeTVError::noVideosFound("lofi beats"),
       "No playable videos found for \"lofi beats\". Try a broader interest keyword.",
       "\"lofi beats\" için oynatılabilir video bulunamadı. Daha genel bir ilgi alanı yazın."},
      {YouTubeTVError::streamResolutionFailed("HTTP 403"), "Could not open video stream: HTTP 403",
       "Video akışı çözümlenemedi: HTTP 403"},
      {YouTubeTVError::ytDlpUnavailable(),
       "yt-dlp was not found. Install it with `brew install yt-dlp` to enable YouTube TV channels.",
       "yt-dlp bulunamadı. YouTube TV kanalları için `brew install yt-dlp` komutuyla kurun."},
  };
  // One error object is read in both languages, so text fixed at construction or at the first read
  // would fail the Turkish expectation.
  for (const auto& row : rows) {
    TarnLanguage::setCurrent(TarnLanguage::en);
    EXPECT_EQ(row.error.errorDescription(), row.english);
    TarnLanguage::setCurrent(TarnLanguage::tr);
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
  }
  // Turkish is already in force after the last row; setting it again keeps the what() check
  // independent of the loop.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  EXPECT_STREQ(YouTubeTVError::searchFailed("x").what(), "Bu kanal için YouTube videoları getirilemedi: x");
  EXPECT_EQ(YouTubeTVError::searchFailed("x").errorCase(), YouTubeTVError::Case::searchFailed);
  // The payload is the bare detail passed in, without the sentence that errorDescription() puts
  // around it.
  EXPECT_EQ(YouTubeTVError::noVideosFound("q").payload(), "q");
}

}  // namespace
}  // namespace strevio
