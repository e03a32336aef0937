/*
 * Builds feedback errors and their two texts. Each factory fills in the kind and at most one
 * payload, a limit or a text; the constructor turns them into the fixed English what(), while
 * errorDescription() words the same payload anew on each call in the current language.
 */
#include "TarnKit/Cloud/TarnFeedbackError.h"

#include <fmt/format.h>

#include "TarnKit/Cloud/TarnFeedbackDeployment.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

// A free function, because it runs while the base class is being initialised, before kind_, limit_
// and text_ exist.
std::string englishSummary(TarnFeedbackError::Kind kind, int64_t limit, const std::string& text) {
  using Kind = TarnFeedbackError::Kind;
  switch (kind) {
    case Kind::tooManyScreenshots: return fmt::format("More than {} screenshots.", limit);
    case Kind::screenshotTooLarge: return fmt::format("A screenshot is larger than {} MB.", limit);
    case Kind::serverRejected: return text;
    case Kind::networkFailure: return fmt::format("The feedback site could not be reached ({}).", text);
    case Kind::invalidEndpoint: return "Feedback server address could not be resolved.";
    case Kind::invalidEmail: return "Invalid email address.";
    case Kind::messageTooShort: return "Feedback message too short.";
  }
  return "Feedback error.";
}

}  // namespace

// The base is initialised before the members, so the summary has read text by the time it is moved
// into text_.
TarnFeedbackError::TarnFeedbackError(Kind kind, int64_t limit, std::string text)
    : std::runtime_error(englishSummary(kind, limit, text)), kind_(kind), limit_(limit), text_(std::move(text)) {}

// With max 5, what() reads "More than 5 screenshots." and errorDescription() "You can attach up to
// 5 screenshots."
TarnFeedbackError TarnFeedbackError::tooManyScreenshots(int64_t max) {
  return TarnFeedbackError(Kind::tooManyScreenshots, max, "");
}
// Takes megabytes, not bytes, since both texts print the number directly before "MB".
TarnFeedbackError TarnFeedbackError::screenshotTooLarge(int64_t maxMB) {
  return TarnFeedbackError(Kind::screenshotTooLarge, maxMB, "");
}
TarnFeedbackError TarnFeedbackError::serverRejected(std::string message) {
  return TarnFeedbackError(Kind::serverRejected, 0, std::move(message));
}
TarnFeedbackError TarnFeedbackError::networkFailure(std::string detail) {
  return TarnFeedbackError(Kind::networkFailure, 0, std::move(detail));
}
TarnFeedbackError TarnFeedbackError::invalidEndpoint() { return TarnFeedbackError(Kind::invalidEndpoint, 0, ""); }
TarnFeedbackError TarnFeedbackError::invalidEmail() { return TarnFeedbackError(Kind::invalidEmail, 0, ""); }
TarnFeedbackError TarnFeedbackError::messageTooShort() { return TarnFeedbackError(Kind::messageTooShort, 0, ""); }

std::string TarnFeedbackError::errorDescription() const {
  // Read once, so the whole text is chosen for one language even if the setting changes meanwhile.
  const TarnLanguage language = TarnLanguage::current();
  switch (kind_) {
    case Kind::tooManyScreenshots:
      // Both versions are formatted before tarnText is called, so a changed placeholder must be
      // changed in each.
      return tarnText(fmt::format("You can attach up to {} screenshots.", limit_),
                      fmt::format("En fazla {} ekran görüntüsü ekleyebilirsiniz.", limit_), language);
    case Kind::screenshotTooLarge:
      return tarnText(fmt::format("Each screenshot must be smaller than {} MB.", limit_),
                      fmt::format("Her ekran görüntüsü en fazla {} MB olabilir.", limit_), language);
    // The server's own words are shown untranslated, and an empty message gives an empty
    // description.
    case Kind::serverRejected: return text_;
    case Kind::networkFailure: {
      // Always the built-in site's host: the text names the service, not a test or staging address.
      const std::string& host = TarnFeedbackDeployment::defaultHost();
      return tarnText(
          fmt::format("Could not reach {} ({}). You can open the feedback page in your browser instead.", host, text_),
          fmt::format("{} adresine ulaşılamadı ({}). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz.", host, text_),
          language);
    }
    case Kind::invalidEndpoint:
      return tarnText("Feedback server address could not be resolved.", "Geri bildirim sunucu adresi çözümlenemedi.",
                      language);
    case Kind::invalidEmail:
      return tarnText("Please enter a valid email address.", "Lütfen geçerli bir e-posta adresi girin.", language);
    case Kind::messageTooShort:
      // The 10 is written out in both texts and does not come from limit_, which is 0 for this
      // kind; a new minimum has to be edited in each.
      return tarnText("Please write a bit more detail (at least 10 characters).",
                      "Lütfen en az 10 karakterlik kısa bir açıklama yazın.", language);
  }
  // A kind outside the enumerators falls back to the English summary.
  return what();
}

}  // namespace tarn
