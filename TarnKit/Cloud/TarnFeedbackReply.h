#pragma once
// Reads the feedback site's answer to a submitted report: a receipt for a 2xx status, else the
// rejection to show. The body is outside input: anything that is not a JSON object, or members of
// the wrong type, fall back to the defaults and are never an error of their own.
#include <cstdint>
#include <string_view>
#include <variant>

#include "TarnKit/Cloud/TarnFeedbackError.h"
#include "TarnKit/Cloud/TarnFeedbackReceipt.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn::TarnFeedbackReply {

// 200 to 299: the receipt from "reference_code", "attachments_count" and "message", each when of the
// right type, else "TARN-FB-OK", screenshotsSent and the thank-you text in the language. Any other
// status: serverRejected with the body's non-empty "message", else "HTTP <status>".
std::variant<TarnFeedbackReceipt, TarnFeedbackError> read(long status, std::string_view body, int64_t screenshotsSent,
                                                          TarnLanguage language);

// The text shown when the site sends no message of its own.
std::string thankYouText(TarnLanguage language);

}  // namespace tarn::TarnFeedbackReply
