/*
 * Turns the site's HTTP status and body into a receipt or a rejection. read() parses the body
 * once, then picks members through two helpers that report a missing or mistyped member as
 * nullopt, so each default is applied in read() alone.
 */
#include "TarnKit/Cloud/TarnFeedbackReply.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn::TarnFeedbackReply {

namespace {

// An empty string counts as present; whether it is acceptable is decided by read().
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A JSON integer, or a number that is a whole value in range; true and false are not counts.
std::optional<int64_t> integerMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  // is_number_integer() is also true for unsigned values, so they are excluded here and get their
  // own range check below.
  if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<int64_t>();
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    // Anything above the int64_t maximum is dropped, as the cast could not represent it.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (found->is_number_float()) {
    // So 3.0 gives 3, while 2.5 and 1e19 give nullopt. The range test must come before the cast,
    // which is undefined for a double that does not fit.
    const double value = found->get<double>();
    // 2^63 is the first double beyond the range.
    if (!std::isfinite(value) || value != std::trunc(value) || value < -9223372036854775808.0 ||
        value >= 9223372036854775808.0)
      return std::nullopt;
    return static_cast<int64_t>(value);
  }
  return std::nullopt;
}

}  // namespace

std::string thankYouText(TarnLanguage language) {
  return tarnText("Thank you! Your feedback has been received.", "Teşekkürler! Geri bildiriminiz bize ulaştı.",
                  language);
}

std::variant<TarnFeedbackReceipt, TarnFeedbackError> read(long status, std::string_view body, int64_t screenshotsSent,
                                                          TarnLanguage language) {
  const auto parsed = platform::JsonReader::parse(body);
  // Points into parsed, which must stay alive while object is used; null stands for both invalid
  // JSON and a value that is not an object.
  const nlohmann::json* object = parsed && parsed->is_object() ? &*parsed : nullptr;
  if (status >= 200 && status <= 299) {
    // Starts from the defaults, and each usable member then replaces its own, so one bad member
    // does not spoil the others.
    TarnFeedbackReceipt receipt{std::string(TarnFeedbackReceipt::defaultReferenceCode), screenshotsSent,
                                std::string()};
    std::optional<std::string> message;
    if (object) {
      if (auto code = stringMember(*object, "reference_code")) receipt.referenceCode = std::move(*code);
      if (auto count = integerMember(*object, "attachments_count")) receipt.attachmentsCount = *count;
      message = stringMember(*object, "message");
    }
    // An empty message from the site is kept: it chose to show nothing.
    receipt.message = message ? std::move(*message) : thankYouText(language);
    return receipt;
  }
  if (object) {
    // Unlike in a receipt, an empty message is passed over here, so the user still gets a reason.
    if (auto message = stringMember(*object, "message"); message && !message->empty())
      return TarnFeedbackError::serverRejected(std::move(*message));
  }
  // A 503 with an HTML body, for example, becomes "HTTP 503".
  return TarnFeedbackError::serverRejected(fmt::format("HTTP {}", status));
}

}  // namespace tarn::TarnFeedbackReply
