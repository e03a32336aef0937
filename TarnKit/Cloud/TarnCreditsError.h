#pragma once
// The error of the credits account and wallet code. Its user-facing text depends on the interface
// language and the distribution channel at the moment it is read, so it is built on request.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarn {

class TarnCreditsError : public std::runtime_error {
 public:
  enum class Kind {
    insufficientCredits,
    serverError,
    signInFailed,
    invalidGatewayURL,
    notSignedIn,
    unauthorized,
    signInTimedOut,
    signInCancelled,
  };

  static TarnCreditsError insufficientCredits(std::optional<int64_t> availableMicros);
  static TarnCreditsError serverError(int64_t status, std::string message);
  static TarnCreditsError signInFailed(std::string message);
  static TarnCreditsError invalidGatewayURL();
  static TarnCreditsError notSignedIn();
  static TarnCreditsError unauthorized();
  static TarnCreditsError signInTimedOut();
  static TarnCreditsError signInCancelled();

  Kind kind() const { return kind_; }
  std::optional<int64_t> availableMicros() const { return availableMicros_; }
  int64_t status() const { return status_; }
  // The text of serverError and signInFailed; empty for the other cases.
  const std::string& message() const { return message_; }

  // In TarnLanguage::current(), for TarnDistributionChannel::current().
  std::string errorDescription() const;

  // Equal by case and payload.
  friend bool operator==(const TarnCreditsError& a, const TarnCreditsError& b) {
    return a.kind_ == b.kind_ && a.availableMicros_ == b.availableMicros_ && a.status_ == b.status_ &&
           a.message_ == b.message_;
  }

 private:
  TarnCreditsError(Kind kind, std::optional<int64_t> availableMicros, int64_t status, std::string message);

  Kind kind_;
  std::optional<int64_t> availableMicros_;
  int64_t status_ = 0;
  std::string message_;
};

}  // namespace tarn
