#pragma once
// The answers of the loopback sign-in callback server: the small HTML pages the browser shows and the
// raw HTTP responses that carry them. Pure text building, no I/O.
#include <string>
#include <string_view>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnLoopbackPages {
 public:
  // "&", "<", ">" and the double quote as entities, in that order.
  static std::string htmlEscaped(std::string_view text);
  // The page document with the title shown twice and the heading in the given colour.
  static std::string document(std::string_view title, std::string_view body, std::string_view color);
  // The whole response: status line, content type, the byte length, Connection: close, the document.
  static std::string response(int status, std::string_view reason, std::string_view document);
  // "HTTP/1.1 204 No Content" for the favicon and robots requests.
  static std::string noContentResponse();

  static std::string successResponse(TarnLanguage language);
  static std::string redeemFailureResponse(TarnLanguage language);
  // The redeem-failure page's title, also the text of a sign-in whose code could not be redeemed.
  static std::string redeemFailureTitle(TarnLanguage language);
  static std::string invalidRequestResponse(TarnLanguage language);
  // The body is the gateway's or portal's error text as received; it is escaped, not translated.
  static std::string declinedResponse(TarnLanguage language, std::string_view errorText);
  static std::string missingCodeResponse(TarnLanguage language);
  static std::string stateMismatchResponse(TarnLanguage language);
};

}  // namespace tarn
