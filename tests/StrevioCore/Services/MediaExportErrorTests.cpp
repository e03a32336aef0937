/*
 * Checks the texts, cases and equality of MediaExportError in English and Turkish. An error holds
 * its case and a message, and builds its description from the current language when it is asked.
 */
#include "StrevioCore/Services/MediaExportError.h"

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

// The tests switch the language through a static call, so they run on the fixture meant for
// localized text.
class MediaExportErrorTests : public test::LocalizedTextTest {};

TEST_F(MediaExportErrorTests, DescribesItselfInTheLanguageInForceWhenRead) {
  // The errors are made once, before the loop sets a language. Reading the same object in English
  // and then in Turkish shows that no finished text is stored at creation.
  const struct {
    MediaExportError error;
    std::string english;
    std::string turkish;
  } rows[] = {
      {MediaExportError::exportFailed("Export status 4"), "Export failed: Export status 4",
       "Dışa aktarma başarısız: Export status 4"},
      {MediaExportError::invalidRange(), "Set a valid A\u2013B time range before exporting a clip.",
       "Klip dışa aktarmadan önce geçerli bir A\u2013B aralığı belirleyin."},
      {MediaExportError::exportUnavailable(), "Native export session is not available for this media format.",
       "Bu medya biçimi için yerel dışa aktarma oturumu kullanılamıyor."},
      {MediaExportError::noFramesExtracted(), "Could not extract video frames for export.",
       "Dışa aktarma için video kareleri çıkarılamadı."},
  };
  for (const auto& row : rows) {
    TarnLanguage::setCurrent(TarnLanguage::en);
    EXPECT_EQ(row.error.errorDescription(), row.english);
    TarnLanguage::setCurrent(TarnLanguage::tr);
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
  }
  // The message of a failure is the tool's or exporter's own text, never translated.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  // The text from what() follows the language too: the prefix is Turkish while the given message
  // stays as it was passed.
  EXPECT_STREQ(MediaExportError::exportFailed("Failed to encode PNG.").what(),
               "Dışa aktarma başarısız: Failed to encode PNG.");
}

TEST_F(MediaExportErrorTests, CasesAndPayloads) {
  EXPECT_EQ(MediaExportError::exportFailed("x").errorCase(), MediaExportError::Case::exportFailed);
  EXPECT_EQ(MediaExportError::exportFailed("x").message(), "x");
  EXPECT_EQ(MediaExportError::invalidRange().errorCase(), MediaExportError::Case::invalidRange);
  EXPECT_EQ(MediaExportError::exportUnavailable().errorCase(), MediaExportError::Case::exportUnavailable);
  EXPECT_EQ(MediaExportError::noFramesExtracted().errorCase(), MediaExportError::Case::noFramesExtracted);
  // Only exportFailed is given a message here; for invalidRange it reads as empty and not as the
  // description.
  EXPECT_EQ(MediaExportError::invalidRange().message(), "");
  EXPECT_EQ(MediaExportError::invalidRange(), MediaExportError::invalidRange());
  // Equality compares the message as well as the case, so two failures with different causes are
  // not equal.
  EXPECT_FALSE(MediaExportError::exportFailed("a") == MediaExportError::exportFailed("b"));
  EXPECT_FALSE(MediaExportError::exportUnavailable() == MediaExportError::noFramesExtracted());
}

}  // namespace
}  // namespace strevio
