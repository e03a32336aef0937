/*
 * Tests how the bytes a browser sends to the loopback server become a decision about the sign-in.
 * requestTarget takes the target out of the first line, evaluate turns it and the expected state
 * into an action with a code or an error text, and fromBytes does both in one go. isComplete tells
 * a reader when to stop. No sockets are involved, so each rule can be checked on plain strings.
 */
#include "TarnKit/Cloud/TarnLoopbackCallbackRequest.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using Action = TarnLoopbackCallbackRequest::Action;

TEST(TarnLoopbackCallbackRequestTests, TheTargetIsTheSecondPieceOfTheFirstLine) {
  // Runs of spaces separate like one space, and a line without an end still yields its target, as
  // "GET /only" does. "GET\r\n/x y" yields none, because the second piece must be on the first
  // line.
  const struct {
    std::string bytes;
    std::optional<std::string> target;
  } rows[] = {
      {"GET /?code=a HTTP/1.1\r\nHost: x\r\n\r\n", "/?code=a"},
      {"GET   /x   HTTP/1.1\r\n", "/x"},
      {"GET /only", "/only"},
      {"GET\r\n/x y", std::nullopt},
      {"", std::nullopt},
      {"GET /\xff HTTP/1.1\r\n", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnLoopbackCallbackRequest::requestTarget(row.bytes), row.target) << row.bytes;
  // Reading stops at a full buffer or at a UTF-8 line end.
  EXPECT_FALSE(TarnLoopbackCallbackRequest::isComplete("GET / HTTP/1.1"));
  EXPECT_TRUE(TarnLoopbackCallbackRequest::isComplete("GET / HTTP/1.1\r\n"));
  // The line end is there, but the bytes before it are not UTF-8, so a reader keeps waiting.
  EXPECT_FALSE(TarnLoopbackCallbackRequest::isComplete("GET /\xff\r\n"));
  EXPECT_TRUE(TarnLoopbackCallbackRequest::isComplete(std::string(8192, 'a')));
}

TEST(TarnLoopbackCallbackRequestTests, ALineLongerThanTheBufferIsReadFromItsFirst8192Bytes) {
  // The state comes before the code so that the cut falls inside the code. The head has 19
  // characters, which leaves 8192 - 19 = 8173 of the 9000 for the code.
  const std::string head = "GET /?state=S&code=";
  const std::string bytes = head + std::string(9000, 'c');
  const auto request = TarnLoopbackCallbackRequest::fromBytes(bytes, "S");
  ASSERT_EQ(request.action, Action::accepted);
  EXPECT_EQ(request.code.size(), 8192 - head.size());
}

TEST(TarnLoopbackCallbackRequestTests, DecisionsForEveryKindOfCallback) {
  // Values are percent-decoded and trimmed, so "%20c%09" becomes "c", and the last of several
  // equal names counts. The state must match exactly, including letter case and length. It is
  // checked before an error is believed, and an error comes before a code. An empty error counts
  // as none, while an empty error_description is used as it is and does not fall back to the
  // error's name.
  const struct {
    std::string target;
    Action action;
    std::string code;
    std::string errorText;
  } rows[] = {
      {"/favicon.ico", Action::noContent, "", ""},
      {"/robots.txt?x=1", Action::noContent, "", ""},
      {"/%zz", Action::invalidRequest, "", ""},
      {"/a b", Action::invalidRequest, "", ""},
      {"/?state=S", Action::missingCode, "", ""},
      {"/?code=%20%0A&state=S", Action::missingCode, "", ""},
      {"/?code=c1&state=S", Action::accepted, "c1", ""},
      {"/any/path?code=c1&state=S", Action::accepted, "c1", ""},
      {"/?code=first&code=last&state=S", Action::accepted, "last", ""},
      {"/?code=%20c%09&state=%20S%0A", Action::accepted, "c", ""},
      {"/?code&code=c&state=S", Action::accepted, "c", ""},
      {"/?code=c", Action::stateMismatch, "", ""},
      {"/?code=c&state=", Action::stateMismatch, "", ""},
      {"/?code=c&state=s", Action::stateMismatch, "", ""},
      {"/?code=c&state=SS", Action::stateMismatch, "", ""},
      {"/?error=access_denied&state=S", Action::declined, "", "access_denied"},
      {"/?error=x&error_description=Not%20now&state=S", Action::declined, "", "Not now"},
      {"/?error=x&error_description=&state=S", Action::declined, "", ""},
      {"/?error=&code=c&state=S", Action::accepted, "c", ""},
      // An error is only believed with the right state: otherwise anyone on this machine could end the
      // sign-in with a text of their choosing.
      {"/?error=Call%20evil.example", Action::stateMismatch, "", ""},
      {"/?error=x&error_description=y&state=wrong", Action::stateMismatch, "", ""},
      {"/?error=x&state=S&state=wrong", Action::stateMismatch, "", ""},
  };
  for (const auto& row : rows) {
    const auto request = TarnLoopbackCallbackRequest::evaluate(row.target, "S");
    EXPECT_EQ(request.action, row.action) << row.target;
    // Checked for all rows, so that a code is filled in for accepted callbacks alone and an error
    // text for declined ones alone; a mismatch must carry neither.
    EXPECT_EQ(request.code, row.code) << row.target;
    EXPECT_EQ(request.errorText, row.errorText) << row.target;
  }
  // No target at all is different from a malformed one: the connection is closed instead of
  // getting an error page.
  EXPECT_EQ(TarnLoopbackCallbackRequest::evaluate(std::nullopt, "S").action, Action::closeWithoutAnswer);
}

TEST(TarnLoopbackCallbackRequestTests, TheConstantTimeComparison) {
  EXPECT_TRUE(TarnLoopbackCallbackRequest::constantTimeEquals("abc", "abc"));
  EXPECT_TRUE(TarnLoopbackCallbackRequest::constantTimeEquals("", ""));
  // A different last letter, a shorter and a longer text, an empty one and another letter case: a
  // common beginning must not count as equality.
  for (const char* other : {"abd", "ab", "abcd", "", "ABC"})
    EXPECT_FALSE(TarnLoopbackCallbackRequest::constantTimeEquals("abc", other)) << other;
  EXPECT_FALSE(TarnLoopbackCallbackRequest::constantTimeEquals("", "a"));
}

}  // namespace
}  // namespace tarn
