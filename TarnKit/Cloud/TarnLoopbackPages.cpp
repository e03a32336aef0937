/*
 * Builds complete HTTP answers as strings, ready to be written to a connection. A page method
 * picks its texts by language, document escapes them and sets them in the HTML, and response puts
 * the status line and headers in front. The failure pages share badRequest, so they carry status
 * 400 and differ only in title, body and colour. The accept loop sends some pages itself; the
 * success and redeem-failure pages are for whoever holds the accepted connection.
 */
#include "TarnKit/Cloud/TarnLoopbackPages.h"

#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

constexpr std::string_view kRed = "#ff647c";
constexpr std::string_view kGreen = "#3ee6a8";
constexpr std::string_view kAmber = "#ffb84d";

std::string badRequest(std::string_view title, std::string_view body, std::string_view color) {
  return TarnLoopbackPages::response(400, "Bad Request", TarnLoopbackPages::document(title, body, color));
}

}  // namespace

std::string TarnLoopbackPages::htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the "&" of an entity just added is not escaped again: a<b & c
  // becomes a&lt;b &amp; c. The bytes of multi-byte UTF-8 characters go through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string TarnLoopbackPages::document(std::string_view title, std::string_view body, std::string_view color) {
  // Callers pass plain text, since the escaping happens here; a text already holding &lt; would
  // show those four characters instead of the sign.
  const std::string t = htmlEscaped(title);
  const std::string b = htmlEscaped(body);
  std::string page = "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>";
  page += t;
  page +=
      "</title></head>\n<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;"
      "background:#0d0e1a;color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n"
      "<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;"
      "background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n<h2 style=\"color:";
  // Not escaped, unlike the title and body: the page methods pass only the constants above.
  page += color;
  page += ";margin:0 0 12px 0\">";
  page += t;
  page += "</h2>\n<p style=\"color:rgba(255,255,255,0.78);margin:0\">";
  page += b;
  page += "</p>\n</div>\n</body>\n</html>";
  return page;
}

std::string TarnLoopbackPages::response(int status, std::string_view reason, std::string_view document) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason);
  // The length counts bytes, not characters: the check mark in the success title is one character
  // but three bytes in UTF-8. Too small a number would make the browser cut off the end of the
  // page.
  out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(document.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += document;
  return out;
}

// A 204 has no body, so there is no type or length, just the empty line that ends the headers.
std::string TarnLoopbackPages::noContentResponse() { return "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"; }

std::string TarnLoopbackPages::successResponse(TarnLanguage language) {
  const std::string title = tarnText("✓ Veyra Account Connected", "✓ Veyra Hesabı Bağlandı", language);
  const std::string body =
      tarnText("Your shared credits are ready across all Veyra apps. You can close this browser tab.",
               "Ortak kredileriniz tüm Veyra uygulamalarında kullanıma hazır. Bu tarayıcı sekmesini kapatabilirsiniz.",
               language);
  return response(200, "OK", document(title, body, kGreen));
}

std::string TarnLoopbackPages::redeemFailureTitle(TarnLanguage language) {
  return tarnText("Connection code expired or invalid", "Bağlantı kodu geçersiz veya süresi doldu", language);
}

std::string TarnLoopbackPages::redeemFailureResponse(TarnLanguage language) {
  return badRequest(redeemFailureTitle(language),
                    tarnText("Please return to your Veyra app and click Connect again.",
                             "Lütfen Veyra uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın.", language),
                    kRed);
}

std::string TarnLoopbackPages::invalidRequestResponse(TarnLanguage language) {
  return badRequest(
      tarnText("Invalid request", "Geçersiz istek", language),
      tarnText("You can close this tab and try again.", "Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language),
      kRed);
}

std::string TarnLoopbackPages::declinedResponse(TarnLanguage language, std::string_view errorText) {
  // In the accept loop errorText comes from the request's query, and evaluate gives it out only
  // when the state matched.
  return badRequest(tarnText("Connection declined", "Bağlantı reddedildi", language), errorText, kRed);
}

std::string TarnLoopbackPages::missingCodeResponse(TarnLanguage language) {
  // The accept loop still waits after this page, so a later callback with a code can complete the
  // sign-in.
  return badRequest(tarnText("Missing authorization code", "Yetkilendirme kodu eksik", language),
                    tarnText("You can close this tab and try connecting again.",
                             "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz.", language),
                    kAmber);
}

std::string TarnLoopbackPages::stateMismatchResponse(TarnLanguage language) {
  return badRequest(tarnText("Connection verification failed", "Bağlantı doğrulanamadı", language),
                    tarnText("Security state mismatch. Please close this tab and try again.",
                             "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language),
                    kRed);
}

}  // namespace tarn
