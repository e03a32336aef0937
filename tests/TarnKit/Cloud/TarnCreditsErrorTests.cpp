/*
 * Checks the texts that TarnCreditsError gives in English and Turkish, and how errors compare. The
 * wording depends on two pieces of state outside the error object: the language stored in the
 * defaults and the distribution channel in force. The fixture's use() sets both before a text is
 * read, and TearDown() takes the channel override away again. The table test covers wording by
 * channel, the next test switches language under an existing error, and the last one compares
 * kinds and payloads without touching either setting.
 */
#include "TarnKit/Cloud/TarnCreditsError.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

class TarnCreditsErrorTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override { LocalizedTextTest::SetUp(); }
  void TearDown() override {
    // The override is static state shared by the whole process, so leaving it set would change the
    // channel seen by later tests. Clearing it here also covers a test that stops at a failed
    // ASSERT, because gtest still runs TearDown().
    TarnDistributionChannel::setRuntimeOverride(std::nullopt);
    LocalizedTextTest::TearDown();
  }
  // Call this before errorDescription(), since the text is put together from these settings when
  // it is read. A second call replaces the earlier language and channel.
  void use(const char* language, TarnDistributionChannel channel) {
    defaults_->set(TarnLanguage::defaultsKey, language);
    TarnDistributionChannel::setRuntimeOverride(channel);
  }
};

TEST_F(TarnCreditsErrorTests, EveryTextByChannelAndLanguage) {
  const std::string portal = TarnCreditsAccountManager::defaultPortalHost();
  // The expected texts below are built from this host, so it is checked first. An empty host, or
  // one with a slash as in a full URL, ends the test here instead of failing in many rows.
  ASSERT_FALSE(portal.empty());
  ASSERT_EQ(portal.find('/'), std::string::npos);
  const auto web = TarnDistributionChannel::directWeb;
  const auto store = TarnDistributionChannel::appStore;
  const auto play = TarnDistributionChannel::googlePlay;
  // Where the wording depends on the channel, web and Play rows name the portal host and store
  // rows do not. The amounts 5, std::nullopt and 1 given to insufficientCredits do not show up in
  // its texts. A signInFailed message comes back as given in both languages, and serverError(0,
  // "No HTTP response") reads "HTTP 0: No HTTP response" in both.
  const struct {
    TarnCreditsError error;
    TarnDistributionChannel channel;
    std::string english;
    std::string turkish;
  } rows[] = {
      {TarnCreditsError::invalidGatewayURL(), web, "Invalid Veyra API gateway URL.", "Geçersiz Veyra API geçit adresi."},
      {TarnCreditsError::invalidGatewayURL(), store, "Invalid Veyra API gateway URL.", "Geçersiz Veyra API geçit adresi."},
      {TarnCreditsError::notSignedIn(), store, "Connect your Veyra account first to use Veyra Credits.",
       "Veyra Kredisi kullanmak için önce Veyra hesabınızı bağlayın."},
      {TarnCreditsError::notSignedIn(), web, "Connect your " + portal + " account first to use Veyra Credits.",
       "Veyra Kredisi kullanmak için önce " + portal + " hesabınızı bağlayın."},
      {TarnCreditsError::notSignedIn(), play, "Connect your " + portal + " account first to use Veyra Credits.",
       "Veyra Kredisi kullanmak için önce " + portal + " hesabınızı bağlayın."},
      {TarnCreditsError::unauthorized(), store, "Your Veyra session expired. Please sign in again.",
       "Veyra oturumunuzun süresi doldu. Lütfen yeniden oturum açın."},
      {TarnCreditsError::unauthorized(), web, "Your Veyra session expired. Please reconnect your " + portal + " account.",
       "Veyra oturumunuzun süresi doldu. Lütfen " + portal + " hesabınızı yeniden bağlayın."},
      {TarnCreditsError::unauthorized(), play, "Your Veyra session expired. Please reconnect your " + portal + " account.",
       "Veyra oturumunuzun süresi doldu. Lütfen " + portal + " hesabınızı yeniden bağlayın."},
      {TarnCreditsError::signInTimedOut(), web, "Browser sign-in timed out. Please try connecting again.",
       "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin."},
      {TarnCreditsError::signInCancelled(), store, "Sign-in was cancelled.", "Hesap bağlantısı iptal edildi."},
      {TarnCreditsError::insufficientCredits(5), store,
       "Insufficient Veyra Credits. Add credits in-app via the App Store, or switch to your own API key / local Ollama.",
       "Veyra Krediniz yetersiz. Uygulama içinden App Store ile kredi yükleyebilir veya kendi API anahtarınıza / yerel "
       "Ollama'ya geçebilirsiniz."},
      {TarnCreditsError::insufficientCredits(std::nullopt), web,
       "Insufficient Veyra Credits. Top up at " + portal + " or switch to your own API key / local Ollama.",
       "Veyra Krediniz yetersiz. " + portal +
           " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz."},
      {TarnCreditsError::insufficientCredits(1), play,
       "Insufficient Veyra Credits. Top up at " + portal + " or switch to your own API key / local Ollama.",
       "Veyra Krediniz yetersiz. " + portal +
           " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz."},
      {TarnCreditsError::serverError(0, "No HTTP response"), web, "HTTP 0: No HTTP response", "HTTP 0: No HTTP response"},
      {TarnCreditsError::serverError(404, ""), store, "HTTP 404: ", "HTTP 404: "},
      {TarnCreditsError::signInFailed("Kod geçersiz."), web, "Kod geçersiz.", "Kod geçersiz."},
  };
  // The errors were built before use() ran, so their texts must be worked out on reading. Taking
  // English and then Turkish from the same object would fail if either the language or the channel
  // were fixed at construction.
  for (const auto& row : rows) {
    use("en", row.channel);
    EXPECT_EQ(row.error.errorDescription(), row.english);
    use("tr", row.channel);
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
  }
}

TEST_F(TarnCreditsErrorTests, TheTextFollowsTheLanguageAtTheMomentItIsRead) {
  const auto error = TarnCreditsError::signInCancelled();
  use("tr", TarnDistributionChannel::directWeb);
  EXPECT_EQ(error.errorDescription(), "Hesap bağlantısı iptal edildi.");
  use("en", TarnDistributionChannel::directWeb);
  EXPECT_EQ(error.errorDescription(), "Sign-in was cancelled.");
  // Languages without a text of their own read English.
  use("de", TarnDistributionChannel::directWeb);
  EXPECT_EQ(TarnCreditsError::serverError(404, "").errorDescription(), "HTTP 404: ");
}

TEST_F(TarnCreditsErrorTests, CasesCompareByPayload) {
  EXPECT_EQ(TarnCreditsError::serverError(500, "x"), TarnCreditsError::serverError(500, "x"));
  EXPECT_NE(TarnCreditsError::serverError(500, "x"), TarnCreditsError::serverError(500, "y"));
  // An unknown amount differs from a known one, so these two are unequal although their kind is
  // the same.
  EXPECT_NE(TarnCreditsError::insufficientCredits(1), TarnCreditsError::insufficientCredits(std::nullopt));
  EXPECT_NE(TarnCreditsError::notSignedIn(), TarnCreditsError::unauthorized());
  EXPECT_EQ(TarnCreditsError::serverError(500, "x").kind(), TarnCreditsError::Kind::serverError);
  EXPECT_EQ(TarnCreditsError::insufficientCredits(7).availableMicros(), 7);
}

}  // namespace
}  // namespace tarn
