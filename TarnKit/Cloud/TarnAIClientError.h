#pragma once
// The error of every AI chat request, with its English and Turkish user texts. The texts depend on the
// language and the distribution channel at the moment they are read, so they are built on request.
#include <optional>
#include <stdexcept>
#include <string>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnAIClientError : public std::runtime_error {
 public:
  enum class Kind { appBudgetExceeded, insufficientCredits, httpError, invalidEndpoint, missingAPIKey, emptyResponse };

  // The gateway's 402 when the application's spending limit is reached.
  static TarnAIClientError appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail);
  // The gateway's 402 for any other reason.
  static TarnAIClientError insufficientCredits(std::optional<std::string> detail);
  // Any other status outside 200 to 299; the message is at most 300 user-perceived characters.
  static TarnAIClientError httpError(int statusCode, std::string message);
  static TarnAIClientError invalidEndpoint();
  static TarnAIClientError missingAPIKey();
  static TarnAIClientError emptyResponse();

  Kind kind() const { return kind_; }
  const std::optional<std::string>& app() const { return app_; }
  const std::optional<std::string>& detail() const { return detail_; }
  int statusCode() const { return statusCode_; }
  const std::string& message() const { return message_; }

  std::string localizedDescription(TarnLanguage language) const;
  // localizedDescription in TarnLanguage::current().
  std::string errorDescription() const;

  friend bool operator==(const TarnAIClientError& a, const TarnAIClientError& b) {
    return a.kind_ == b.kind_ && a.app_ == b.app_ && a.detail_ == b.detail_ && a.statusCode_ == b.statusCode_ &&
           a.message_ == b.message_;
  }

 private:
  TarnAIClientError(Kind kind, std::optional<std::string> app, std::optional<std::string> detail, int statusCode,
                    std::string message);

  Kind kind_;
  std::optional<std::string> app_;
  std::optional<std::string> detail_;
  int statusCode_ = 0;
  std::string message_;
};

}  // namespace tarn
