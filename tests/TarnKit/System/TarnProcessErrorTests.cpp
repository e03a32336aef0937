/*
 * Checks the text and data of the errors a process run can end in. A description is made from the
 * case, its data and the current interface language, so the tests set the language before they
 * read it. Tool output is shown as it is, trimmed, while the stored data stays untrimmed.
 */
#include "TarnKit/System/TarnProcessError.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

// The tests change the current language, which is shared state, and so they run on the fixture for
// localized text.
class TarnProcessErrorTests : public strevio::test::LocalizedTextTest {
 protected:
};

TEST_F(TarnProcessErrorTests, DescribesItselfInTheInterfaceLanguage) {
  // The Turkish text differs only for the missing tool and the cancellation. For a failed exit the
  // trimmed error output is the message, with inner line breaks kept; if only blanks remain, the
  // exit code is named instead, so " \t\n " with code 1 gives "Process exited with code 1."
  const struct {
    TarnProcessError error;
    std::string english;
    std::string turkish;
  } rows[] = {
      {TarnProcessError::binaryNotFound("ffmpeg"), "Required executable 'ffmpeg' was not found.",
       "Gerekli 'ffmpeg' aracı bulunamadı."},
      {TarnProcessError::cancelled(), "Operation cancelled.", "İşlem iptal edildi."},
      {TarnProcessError::nonZeroExit(1, ""), "Process exited with code 1.", "Process exited with code 1."},
      {TarnProcessError::nonZeroExit(1, " \t\n "), "Process exited with code 1.", "Process exited with code 1."},
      {TarnProcessError::nonZeroExit(-2, ""), "Process exited with code -2.", "Process exited with code -2."},
      {TarnProcessError::nonZeroExit(1, "   boom\n"), "boom", "boom"},
      {TarnProcessError::nonZeroExit(7, "\nNo such file\nor folder \n"), "No such file\nor folder",
       "No such file\nor folder"},
  };
  for (const auto& row : rows) {
    // The same error object is asked twice, so the language must be looked up when the description
    // is requested, not when the error is made.
    TarnLanguage::setCurrent(TarnLanguage::en);
    EXPECT_EQ(row.error.errorDescription(), row.english);
    TarnLanguage::setCurrent(TarnLanguage::tr);
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
  }
  // Without a pack for the language, the English text stands.
  TarnLanguage::setCurrent(TarnLanguage::de);
  EXPECT_EQ(TarnProcessError::nonZeroExit(1, "").errorDescription(), "Process exited with code 1.");
}

TEST_F(TarnProcessErrorTests, CarriesItsCaseAndData) {
  TarnLanguage::setCurrent(TarnLanguage::en);
  const TarnProcessError notFound = TarnProcessError::binaryNotFound("yt-dlp");
  EXPECT_EQ(notFound.errorCase(), TarnProcessError::Case::binaryNotFound);
  EXPECT_EQ(notFound.name(), "yt-dlp");
  EXPECT_STREQ(notFound.what(), "Required executable 'yt-dlp' was not found.");

  const TarnProcessError failed = TarnProcessError::nonZeroExit(2, "bad input\n");
  EXPECT_EQ(failed.errorCase(), TarnProcessError::Case::nonZeroExit);
  EXPECT_EQ(failed.code(), 2);
  // The accessor returns the output with its newline, while what() gives the trimmed message.
  EXPECT_EQ(failed.stderr(), "bad input\n");
  EXPECT_STREQ(failed.what(), "bad input");

  EXPECT_EQ(TarnProcessError::cancelled(), TarnProcessError::cancelled());
  // Equality covers the data too: the same case with codes 1 and 2 is not equal.
  EXPECT_FALSE(TarnProcessError::nonZeroExit(1, "") == TarnProcessError::nonZeroExit(2, ""));
}

}  // namespace
}  // namespace tarn
