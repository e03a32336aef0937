// The feedback service's values: the kinds, the screenshot's size text, the error texts in English,
// Turkish and another language, and the reading of the site's answers.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Cloud/TarnFeedbackDeployment.h"
#include "TarnKit/Cloud/TarnFeedbackError.h"
#include "TarnKit/Cloud/TarnFeedbackKind.h"
#include "TarnKit/Cloud/TarnFeedbackReceipt.h"
#include "TarnKit/Cloud/TarnFeedbackReply.h"
#include "TarnKit/Cloud/TarnFeedbackScreenshot.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using Kind = TarnFeedbackError::Kind;

// The language is handed to the code under test through the defaults, because errorDescription()
// takes no language argument. Tests that pass a TarnLanguage directly, such as those for title()
// and read(), don't need this helper.
class TarnFeedbackRecordsTests : public strevio::test::LocalizedTextTest {
 protected:
  // Overwrites the stored language code, so a test can switch language several times and must call
  // this before reading the text it wants to check.
  void use(const char* language) { defaults_->set(TarnLanguage::defaultsKey, language); }
};

// The rows stand in the order of allCases, because row i is compared with case i. A new kind needs
// a row at the matching position and a higher count at the end.
TEST_F(TarnFeedbackRecordsTests, KindsInOrderWithRawValuesSymbolsAndTitles) {
  const struct {
    TarnFeedbackKind kind;
    const char* raw;
    const char* symbol;
    const char* english;
    const char* turkish;
  } rows[] = {
      {TarnFeedbackKind::bug, "bug", "ladybug.fill", "Bug Report", "Hata Bildirimi"},
      {TarnFeedbackKind::feature, "feature", "sparkles", "Feature & Improvement", "Özellik & İyileştirme"},
      {TarnFeedbackKind::newApp, "new_app", "lightbulb.fill", "New App Idea", "Yeni Program Fikri"},
      {TarnFeedbackKind::general, "general", "bubble.left.and.bubble.right.fill", "General Feedback", "Genel Görüş"},
  };
  // Stops the test on a length mismatch, since the loop below indexes allCases by row number and
  // could read past its end.
  ASSERT_EQ(TarnFeedbackKind::allCases.size(), std::size(rows));
  // Exercises hashing and equality together: if two kinds compared equal, the set would end with
  // fewer than four entries.
  std::unordered_set<TarnFeedbackKind> seen;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(TarnFeedbackKind(TarnFeedbackKind::allCases[i]), row.kind);
    EXPECT_EQ(row.kind.rawValue(), row.raw);
    EXPECT_EQ(row.kind.id(), row.raw);
    EXPECT_EQ(row.kind.symbolName(), row.symbol);
    EXPECT_EQ(row.kind.title(TarnLanguage::en), row.english);
    EXPECT_EQ(row.kind.title(TarnLanguage::tr), row.turkish);
    EXPECT_EQ(TarnFeedbackKind::fromRawValue(row.raw), row.kind);
    seen.insert(row.kind);
  }
  EXPECT_EQ(seen.size(), 4u);
  // The lookup is exact. Case, a hyphen in place of the underscore and a leading blank each make
  // it fail, and "newApp" fails because the raw value is "new_app".
  for (const char* text : {"Bug", "BUG", "newApp", "new-app", " bug", "", "other"}) {
    EXPECT_FALSE(TarnFeedbackKind::fromRawValue(text).has_value()) << text;
  }
}

// Units step by 1000, not 1024: 1500 bytes give 1.5 KB, and 5'242'880 bytes (5 × 1024 × 1024) give
// 5.24, shown as "5.2 MB". Below 1000 the plain byte count is shown without a decimal.
TEST_F(TarnFeedbackRecordsTests, ScreenshotSizeInDecimalUnits) {
  const struct {
    std::size_t bytes;
    const char* text;
  } rows[] = {{0, "0 B"}, {999, "999 B"}, {1500, "1.5 KB"}, {2'400'000, "2.4 MB"}, {5'242'880, "5.2 MB"}};
  for (const auto& row : rows) {
    const TarnFeedbackScreenshot shot(platform::Uuid(), "a.png", "image/png", std::string(row.bytes, 'x'));
    EXPECT_EQ(shot.formattedSize(), row.text) << row.bytes;
  }
}

TEST_F(TarnFeedbackRecordsTests, EveryErrorTextInEnglishTurkishAndGerman) {
  const std::string host = TarnFeedbackDeployment::defaultHost();
  // The host is pasted into the expected network texts below, so it has to be a bare name: not
  // empty, and with no slash from a scheme or a path.
  ASSERT_FALSE(host.empty());
  ASSERT_EQ(host.find('/'), std::string::npos);
  const struct {
    TarnFeedbackError error;
    std::string english;
    std::string turkish;
  } rows[] = {
      {TarnFeedbackError::tooManyScreenshots(5), "You can attach up to 5 screenshots.",
       "En fazla 5 ekran görüntüsü ekleyebilirsiniz."},
      {TarnFeedbackError::screenshotTooLarge(5), "Each screenshot must be smaller than 5 MB.",
       "Her ekran görüntüsü en fazla 5 MB olabilir."},
      {TarnFeedbackError::serverRejected("Spam filter said no."), "Spam filter said no.", "Spam filter said no."},
      {TarnFeedbackError::networkFailure("timed out"),
       "Could not reach " + host + " (timed out). You can open the feedback page in your browser instead.",
       host + " adresine ulaşılamadı (timed out). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz."},
      {TarnFeedbackError::invalidEndpoint(), "Feedback server address could not be resolved.",
       "Geri bildirim sunucu adresi çözümlenemedi."},
      {TarnFeedbackError::invalidEmail(), "Please enter a valid email address.",
       "Lütfen geçerli bir e-posta adresi girin."},
      {TarnFeedbackError::messageTooShort(), "Please write a bit more detail (at least 10 characters).",
       "Lütfen en az 10 karakterlik kısa bir açıklama yazın."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.english);
    // The same error object is read under three languages in turn, which shows that the text is
    // chosen when errorDescription() is called and not when the error is made.
    use("en");
    EXPECT_EQ(row.error.errorDescription(), row.english);
    use("tr");
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
    // No German pack is installed here, so German shows the English text.
    use("de");
    EXPECT_EQ(row.error.errorDescription(), row.english);
    // Only required to be non-empty; the language and wording of what() are left open here.
    EXPECT_FALSE(std::string(row.error.what()).empty());
  }
  // limit() and text() return the value the error was made with, so callers can use it without
  // taking the message apart.
  EXPECT_EQ(TarnFeedbackError::tooManyScreenshots(5).limit(), 5);
  EXPECT_EQ(TarnFeedbackError::serverRejected("x").text(), "x");
  EXPECT_EQ(TarnFeedbackError::invalidEmail(), TarnFeedbackError::invalidEmail());
  // Equality covers the carried text as well as the kind, which is what lets other tests compare a
  // whole error in one expectation.
  EXPECT_FALSE(TarnFeedbackError::serverRejected("a") == TarnFeedbackError::serverRejected("b"));
}

// Any status from 200 to 299 gives a receipt whatever the body holds, and any other status tested
// gives a rejection. The rows 199, 299 and 300 pin the edges of that range.
TEST_F(TarnFeedbackRecordsTests, AnswersReadIntoReceiptsAndRejections) {
  const std::string thanksEN = "Thank you! Your feedback has been received.";
  const std::string thanksTR = "Teşekkürler! Geri bildiriminiz bize ulaştı.";
  const struct {
    long status;
    std::string body;
    TarnLanguage language;
    // Each receipt member falls back on its own. A count given as text, as 2.5, as true or as
    // 18446744073709551615, which exceeds a signed 64-bit integer, is replaced, while 4.0 counts
    // as 4 and 0 stays 0. An empty message is kept, but a null one becomes the thanks text.
    TarnFeedbackReceipt receipt;
  } receipts[] = {
      {200, R"({"reference_code":"FB-42","attachments_count":2,"message":"Got it"})", TarnLanguage::en,
       {"FB-42", 2, "Got it"}},
      {201, "{}", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {200, "{}", TarnLanguage::tr, {"TARN-FB-OK", 3, thanksTR}},
      {299, R"({"message":""})", TarnLanguage::en, {"TARN-FB-OK", 3, ""}},
      {200, R"({"attachments_count":"2"})", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {200, R"({"attachments_count":2.5,"reference_code":7})", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {200, R"({"attachments_count":4.0})", TarnLanguage::en, {"TARN-FB-OK", 4, thanksEN}},
      {200, R"({"attachments_count":true})", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {200, R"({"attachments_count":18446744073709551615})", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {200, R"({"attachments_count":0,"message":null})", TarnLanguage::en, {"TARN-FB-OK", 0, thanksEN}},
      {200, "not json", TarnLanguage::tr, {"TARN-FB-OK", 3, thanksTR}},
      {200, "", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {200, R"(["reference_code","FB"])", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
      {204, "\xff\xfe{", TarnLanguage::en, {"TARN-FB-OK", 3, thanksEN}},
  };
  for (const auto& row : receipts) {
    SCOPED_TRACE(row.body);
    // The 3 is the number of screenshots sent. It becomes the receipt's count when the answer has
    // no usable one, which is why most rows expect 3.
    const auto outcome = TarnFeedbackReply::read(row.status, row.body, 3, row.language);
    // Checked first because std::get throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<TarnFeedbackReceipt>(outcome));
    EXPECT_EQ(std::get<TarnFeedbackReceipt>(outcome), row.receipt);
  }
  const struct {
    long status;
    std::string body;
    // The site's message is used only when it is a non-empty string. Otherwise the text is "HTTP "
    // and the status, so {"message":42} with status 500 gives "HTTP 500".
    std::string message;
  } rejections[] = {
      {422, R"({"message":"Email domain is not accepted."})", "Email domain is not accepted."},
      {500, R"({"message":""})", "HTTP 500"},
      {500, R"({"message":42})", "HTTP 500"},
      {503, "<html>busy</html>", "HTTP 503"},
      {302, "", "HTTP 302"},
      {199, "{}", "HTTP 199"},
      {300, R"({"reference_code":"FB-1"})", "HTTP 300"},
  };
  for (const auto& row : rejections) {
    SCOPED_TRACE(row.body);
    const auto outcome = TarnFeedbackReply::read(row.status, row.body, 1, TarnLanguage::en);
    ASSERT_TRUE(std::holds_alternative<TarnFeedbackError>(outcome));
    EXPECT_EQ(std::get<TarnFeedbackError>(outcome), TarnFeedbackError::serverRejected(row.message));
  }
}

}  // namespace
}  // namespace tarn
