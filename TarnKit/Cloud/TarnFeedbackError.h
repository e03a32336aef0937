#pragma once
// The error of the feedback service. Its user-facing text is built in the interface language in force
// when it is asked for; what() is a plain English summary for logs.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarn {

class TarnFeedbackError : public std::runtime_error {
 public:
  enum class Kind {
    tooManyScreenshots,
    screenshotTooLarge,
    serverRejected,
    networkFailure,
    invalidEndpoint,
    invalidEmail,
    messageTooShort,
  };

  static TarnFeedbackError tooManyScreenshots(int64_t max);
  static TarnFeedbackError screenshotTooLarge(int64_t maxMB);
  static TarnFeedbackError serverRejected(std::string message);
  static TarnFeedbackError networkFailure(std::string detail);
  static TarnFeedbackError invalidEndpoint();
  static TarnFeedbackError invalidEmail();
  static TarnFeedbackError messageTooShort();

  Kind kind() const { return kind_; }
  // The allowed count of tooManyScreenshots, the allowed megabytes of screenshotTooLarge; else 0.
  int64_t limit() const { return limit_; }
  // The text of serverRejected and networkFailure; else empty.
  const std::string& text() const { return text_; }

  // In TarnLanguage::current().
  std::string errorDescription() const;

  friend bool operator==(const TarnFeedbackError& a, const TarnFeedbackError& b) {
    return a.kind_ == b.kind_ && a.limit_ == b.limit_ && a.text_ == b.text_;
  }

 private:
  TarnFeedbackError(Kind kind, int64_t limit, std::string text);

  Kind kind_;
  int64_t limit_ = 0;
  std::string text_;
};

}  // namespace tarn
