/*
 * Pins down how AISubtitleError behaves as a value: each factory sets a case, some add a payload,
 * and two different texts can be read from the result. errorDescription() is looked up in the
 * language in force at the moment of the call, while what() is fixed when the error is made. The
 * first test therefore switches TarnLanguage, a process-wide setting, back and forth around the
 * same objects. The second shows that equality looks at both the case and the payload.
 */
#include "StrevioCore/Services/AISubtitleError.h"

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

class AISubtitleErrorTests : public test::LocalizedTextTest {};

TEST_F(AISubtitleErrorTests, DescribesEveryCaseInTheLanguageInForceWhenRead) {
  // Each row pairs a factory's result with its case and both texts. Where a factory takes a
  // payload, it has to turn up untranslated in both, as 'tr_TR' does in the first row.
  const struct {
    AISubtitleError error;
    AISubtitleError::Case errorCase;
    std::string english;
    std::string turkish;
  } rows[] = {
      {AISubtitleError::recognizerUnavailable("tr_TR"), AISubtitleError::Case::recognizerUnavailable,
       "Apple Speech Recognizer is not available for locale 'tr_TR'.",
       "Apple Konuşma Tanıyıcı 'tr_TR' dili için şu anda kullanılamıyor."},
      {AISubtitleError::audioExtractionFailed("no track"), AISubtitleError::Case::audioExtractionFailed,
       "Could not extract audio track: no track", "Ses izi çıkarılamadı: no track"},
      {AISubtitleError::whisperExecutionFailed("boom"), AISubtitleError::Case::whisperExecutionFailed,
       "whisper-cli failed: boom", "whisper-cli başarısız oldu: boom"},
      {AISubtitleError::recognitionFailed("gone"), AISubtitleError::Case::recognitionFailed,
       "Speech recognition failed: gone", "Konuşma tanıma başarısız oldu: gone"},
      {AISubtitleError::remoteStreamNotSupported(), AISubtitleError::Case::remoteStreamNotSupported,
       "Local AI subtitle generation currently requires a local media file.",
       "Yerel Yapay Zeka altyazı üretimi şu anda yerel bir medya dosyası gerektirir."},
      {AISubtitleError::speechPermissionDenied(), AISubtitleError::Case::speechPermissionDenied,
       "Speech Recognition permission was denied. Enable Strevio in System Settings → Privacy & Security → Speech "
       "Recognition.",
       "Konuşma Tanıma izni reddedildi. Sistem Ayarları → Gizlilik ve Güvenlik → Konuşma Tanıma altından Strevio'e "
       "izin verin."},
      {AISubtitleError::whisperNotInstalled(), AISubtitleError::Case::whisperNotInstalled,
       "whisper-cli was not found. Install via `brew install whisper-cpp` or switch to Native Apple Speech.",
       "whisper-cli bulunamadı. `brew install whisper-cpp` ile kurun veya Yerel Apple Speech motorunu seçin."},
      {AISubtitleError::whisperModelMissing(), AISubtitleError::Case::whisperModelMissing,
       "No GGML Whisper model (*.bin) found in ~/Library/Application Support/Veyra/Strevio/models or "
       "~/.cache/whisper.",
       "~/Library/Application Support/Veyra/Strevio/models veya ~/.cache/whisper klasöründe Whisper GGML modeli "
       "(*.bin) bulunamadı."},
      {AISubtitleError::emptyTranscription(), AISubtitleError::Case::emptyTranscription,
       "No spoken dialogue was detected in the audio track.", "Ses izinde konuşma algılanamadı."},
  };
  // Both languages are read from one const object, so a description stored at construction would
  // fail one of the two comparisons.
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.errorCase(), row.errorCase);
    TarnLanguage::setCurrent(TarnLanguage::en);
    EXPECT_EQ(row.error.errorDescription(), row.english);
    TarnLanguage::setCurrent(TarnLanguage::tr);
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
  }
  // what() keeps the text of the moment the error was made.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  // Made under Turkish and read under English, so the two accessors must now disagree.
  const AISubtitleError made = AISubtitleError::emptyTranscription();
  TarnLanguage::setCurrent(TarnLanguage::en);
  EXPECT_STREQ(made.what(), "Ses izinde konuşma algılanamadı.");
  EXPECT_EQ(made.errorDescription(), "No spoken dialogue was detected in the audio track.");
}

TEST_F(AISubtitleErrorTests, ComparesByCaseAndPayload) {
  EXPECT_EQ(AISubtitleError::recognitionFailed("a"), AISubtitleError::recognitionFailed("a"));
  // Same case, different payload: comparing cases alone would wrongly call these equal.
  EXPECT_FALSE(AISubtitleError::recognitionFailed("a") == AISubtitleError::recognitionFailed("b"));
  // The reverse: both carry "a", so only the case tells them apart.
  EXPECT_FALSE(AISubtitleError::recognitionFailed("a") == AISubtitleError::audioExtractionFailed("a"));
  // The payload comes back as the bare argument, without the sentence that errorDescription()
  // builds around it.
  EXPECT_EQ(AISubtitleError::recognizerUnavailable("de_DE").payload(), "de_DE");
}

}  // namespace
}  // namespace strevio
