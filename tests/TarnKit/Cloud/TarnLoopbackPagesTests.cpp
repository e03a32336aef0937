/*
 * Compares the loopback pages and their raw HTTP responses with exact strings. The first test
 * fixes the full text of one HTML document, which lets the last test rebuild each expected body
 * with the same document function and compare status line, body and declared length. Two helpers
 * cut a response apart at its line ends. No socket is involved: every response is a plain string.
 */
#include "TarnKit/Cloud/TarnLoopbackPages.h"

#include <string>

#include <gtest/gtest.h>

namespace tarn {
namespace {

// The first blank line ends the headers, and the body starts four bytes after it. The response
// must contain that blank line.
std::string bodyOf(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

// Returns the header's value as text, not as a number, so a stray space or a leading zero would
// fail the comparison too. For "Content-Length: 3" the result is "3".
std::string declaredLength(const std::string& response) {
  const std::string marker = "Content-Length: ";
  const auto start = response.find(marker) + marker.size();
  return response.substr(start, response.find("\r\n", start) - start);
}

TEST(TarnLoopbackPagesTests, TheDocumentIsExactAndEscapesTitleAndBodyInBothPlaces) {
  // The title holds the four characters that get escaped here, so A<&>" must come out as
  // A&lt;&amp;&gt;&quot; both in the head and in the heading. The color goes into the style as it
  // is.
  const std::string page = TarnLoopbackPages::document("A<&>\"", "b & <i>", "#123456");
  const std::string expected =
      "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>A&lt;&amp;&gt;&quot;</title></head>\n"
      "<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;background:#0d0e1a;"
      "color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n"
      "<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;background:rgba(255,255,255,0.06);"
      "border:1px solid rgba(255,255,255,0.14)\">\n"
      "<h2 style=\"color:#123456;margin:0 0 12px 0\">A&lt;&amp;&gt;&quot;</h2>\n"
      "<p style=\"color:rgba(255,255,255,0.78);margin:0\">b &amp; &lt;i&gt;</p>\n</div>\n</body>\n</html>";
  EXPECT_EQ(page, expected);
  // Text that is already escaped is escaped again, so callers must pass plain text and let the
  // page do it once.
  EXPECT_EQ(TarnLoopbackPages::htmlEscaped("&amp;"), "&amp;amp;");
}

TEST(TarnLoopbackPagesTests, ResponsesCarryStatusTypeLengthAndClose) {
  const std::string response = TarnLoopbackPages::response(400, "Bad Request", "abc");
  // Comparing the whole string also fixes the order of the headers and the blank line before the
  // body. The length 3 is the size of "abc".
  EXPECT_EQ(response,
            "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 3\r\n"
            "Connection: close\r\n\r\nabc");
  // A 204 response has no body, so it carries neither a type nor a length and ends right after the
  // blank line.
  EXPECT_EQ(TarnLoopbackPages::noContentResponse(), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
}

TEST(TarnLoopbackPagesTests, EveryPageInEnglishAndTurkish) {
  // Titles and bodies are written here as plain text, because document() escapes them when the
  // expected page is built.
  const struct {
    std::string response;
    std::string status;
    std::string color;
    std::string title;
    std::string body;
  } rows[] = {
      {TarnLoopbackPages::successResponse(TarnLanguage::en), "HTTP/1.1 200 OK", "#3ee6a8", "✓ Veyra Account Connected",
       "Your shared credits are ready across all Veyra apps. You can close this browser tab."},
      {TarnLoopbackPages::successResponse(TarnLanguage::tr), "HTTP/1.1 200 OK", "#3ee6a8", "✓ Veyra Hesabı Bağlandı",
       "Ortak kredileriniz tüm Veyra uygulamalarında kullanıma hazır. Bu tarayıcı sekmesini kapatabilirsiniz."},
      {TarnLoopbackPages::redeemFailureResponse(TarnLanguage::en), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Connection code expired or invalid", "Please return to your Veyra app and click Connect again."},
      {TarnLoopbackPages::redeemFailureResponse(TarnLanguage::tr), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Bağlantı kodu geçersiz veya süresi doldu",
       "Lütfen Veyra uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın."},
      {TarnLoopbackPages::invalidRequestResponse(TarnLanguage::en), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Invalid request", "You can close this tab and try again."},
      {TarnLoopbackPages::invalidRequestResponse(TarnLanguage::tr), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Geçersiz istek", "Bu sekmeyi kapatıp yeniden deneyebilirsiniz."},
      {TarnLoopbackPages::declinedResponse(TarnLanguage::en, "no <way>"), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Connection declined", "no <way>"},
      {TarnLoopbackPages::declinedResponse(TarnLanguage::tr, "x"), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Bağlantı reddedildi", "x"},
      {TarnLoopbackPages::missingCodeResponse(TarnLanguage::en), "HTTP/1.1 400 Bad Request", "#ffb84d",
       "Missing authorization code", "You can close this tab and try connecting again."},
      {TarnLoopbackPages::missingCodeResponse(TarnLanguage::tr), "HTTP/1.1 400 Bad Request", "#ffb84d",
       "Yetkilendirme kodu eksik", "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz."},
      {TarnLoopbackPages::stateMismatchResponse(TarnLanguage::en), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Connection verification failed", "Security state mismatch. Please close this tab and try again."},
      {TarnLoopbackPages::stateMismatchResponse(TarnLanguage::tr), "HTTP/1.1 400 Bad Request", "#ff647c",
       "Bağlantı doğrulanamadı", "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz."},
  };
  // Row 6 is the English declined page, whose text comes from the caller. The loop below escapes
  // both sides with the same function, so only this literal shows that the caller's markup is
  // neutralised. A row added above it shifts the index.
  EXPECT_NE(rows[6].response.find("<p style=\"color:rgba(255,255,255,0.78);margin:0\">no &lt;way&gt;</p>"),
            std::string::npos);
  for (const auto& row : rows) {
    EXPECT_EQ(row.response.substr(0, row.response.find("\r\n")), row.status) << row.title;
    const std::string body = bodyOf(row.response);
    // The first test has pinned document() itself, so here it is enough to show that each response
    // passes it the right title, text and color.
    EXPECT_EQ(body, TarnLoopbackPages::document(row.title, row.body, row.color)) << row.title;
    // The length counts UTF-8 bytes, so Turkish pages declare more than their characters.
    EXPECT_EQ(declaredLength(row.response), std::to_string(body.size())) << row.title;
  }
}

}  // namespace
}  // namespace tarn
