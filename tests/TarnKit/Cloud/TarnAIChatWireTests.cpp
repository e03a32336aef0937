/*
 * Checks the text side of the chat client: sorting error replies into kinds, finding reply text
 * and stream deltas in several JSON shapes, reading balances, and building request bodies. No
 * connection is opened; the tests hand literal bytes or parsed JSON to static functions of
 * TarnAIChatWire and compare what comes back. Many rows hold two competing fields at once, so the
 * tables fix the order in which fields are looked at as well as the plain results.
 */
#include "TarnKit/Cloud/TarnAIChatWire.h"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarn {
namespace {

using E = TarnAIClientError;
using nlohmann::json;

// A 402 is an app budget error when that code turns up in any letter case, at the top level, under
// "error" or in plain text; the other 402 rows mean insufficient credits. App and message are
// looked up separately, top level first: app "A" beats the inner "B", yet the message still comes
// from inside. For other statuses an empty or non-string message gives way to the code, so
// {"message":5,"code":"c"} yields "c", and a body that is no JSON object is used as trimmed text.
TEST(TarnAIChatWireTests, ErrorRepliesAreClassified) {
  const std::string thousand(1000, 'x');
  const struct {
    int status;
    std::string body;
    E expected;
  } rows[] = {
      {402, R"({"error":{"code":"APP_BUDGET_EXCEEDED","app":"Lumen","message":"Daily cap"}})",
       E::appBudgetExceeded(std::string("Lumen"), std::string("Daily cap"))},
      {402, R"({"code":"app_budget_exceeded","app":"A","error":{"app":"B","message":"inner"}})",
       E::appBudgetExceeded(std::string("A"), std::string("inner"))},
      {402, "plain text mentioning App_Budget_Exceeded here", E::appBudgetExceeded(std::nullopt, std::nullopt)},
      {402, R"({"message":"Top up please"})", E::insufficientCredits(std::string("Top up please"))},
      {402, R"({"error":"insufficient_credits","message":"  spaced  "})", E::insufficientCredits(std::string("  spaced  "))},
      {402, "", E::insufficientCredits(std::nullopt)},
      {402, R"({"error":{"type":"app_budget_exceeded"}})", E::appBudgetExceeded(std::nullopt, std::nullopt)},
      {401, R"({"message":"bad token"})", E::httpError(401, "bad token")},
      {500, R"({"message":")" + thousand + R"("})", E::httpError(500, std::string(300, 'x'))},
      {404, "", E::httpError(404, "")},
      {429, R"({"error":"rate_limited"})", E::httpError(429, "rate_limited")},
      {400, R"({"error":{"code":"bad","message":""}})", E::httpError(400, "bad")},
      {400, R"({"error":{"type":"invalid_request"}})", E::httpError(400, "invalid_request")},
      {503, "  Service down \n", E::httpError(503, "Service down")},
      {500, R"({"message":5,"code":"c"})", E::httpError(500, "c")},
      {500, "\xff\xfe not utf8", E::httpError(500, "")},
      {500, R"([1,2])", E::httpError(500, "[1,2]")},
  };
  for (const auto& row : rows) {
    const E actual = TarnAIChatWire::parseHTTPError(row.status, row.body);
    EXPECT_EQ(actual, row.expected) << row.status << " " << row.body.substr(0, 80) << " -> " << actual.what();
  }
}

TEST(TarnAIChatWireTests, ErrorMessagesAreCutAtThreeHundredUserPerceivedCharacters) {
  // "e" with a combining acute is one character of three bytes.
  std::string accented;
  // 400 characters of three bytes make 1200 bytes. A cut at 300 bytes would leave 100 characters
  // and a cut at 300 code points 150, so the expected 300 accented letters (900 bytes) tell the
  // three ways of counting apart.
  for (int i = 0; i < 400; ++i) accented += "e\xcc\x81";
  const E error = TarnAIChatWire::parseHTTPError(500, R"({"message":")" + accented + R"("})");
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "e\xcc\x81";
  EXPECT_EQ(error.message(), expected);
  // No trimming after the cut.
  EXPECT_EQ(TarnAIChatWire::parseHTTPError(500, R"({"message":" a "})").message(), " a ");
}

// Content of the first choice comes first, then the other forms. Blank content counts as found and
// gives an empty string, while a parts array without any text counts as not found and lets
// "response" answer. Later choices are not searched: with [1, {...}] the result is "r", not "x".
// Text parts are joined with a newline.
TEST(TarnAIChatWireTests, WholeReplyTextIsFoundInEachForm) {
  const struct {
    const char* body;
    std::optional<std::string> expected;
  } rows[] = {
      {R"({"choices":[{"message":{"content":"  Hello \n"}}]})", "Hello"},
      {R"({"choices":[{"message":{"content":"   "}}]})", ""},
      {R"({"choices":[{"message":{"content":[{"text":"a"},{"type":"image"},{"text":"b"}]}}]})", "a\nb"},
      {R"({"choices":[{"message":{"content":[{"type":"image"}]}}],"response":"fallback"})", "fallback"},
      {R"({"choices":[{"message":{"content":[]}}]})", std::nullopt},
      {R"({"message":{"content":" ollama "}})", "ollama"},
      {R"({"response":" generated "})", "generated"},
      {R"({"choices":[],"response":"r"})", "r"},
      {R"({"choices":[1,{"message":{"content":"x"}}],"response":"r"})", "r"},
      {R"({"choices":[{"message":{"content":5}}]})", std::nullopt},
      {R"({"choices":[{"text":"legacy"}]})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnAIChatWire::extractNonStreamingContent(json::parse(row.body)), row.expected) << row.body;
}

// Deltas are pieces of one text, so a lone space must survive and parts are joined with nothing
// between them ("ab", where a whole reply gives "a\nb"). A content array without text ends the
// search, but a missing content goes on to "message" and then "text".
TEST(TarnAIChatWireTests, StreamedDeltasAreFoundUntrimmed) {
  const struct {
    const char* body;
    std::optional<std::string> openAI;
    std::optional<std::string> ollama;
  } rows[] = {
      {R"({"choices":[{"delta":{"content":" "}}]})", " ", std::nullopt},
      {R"({"choices":[{"delta":{"content":[{"text":"a"},{"x":1},{"text":"b"}]}}]})", "ab", std::nullopt},
      {R"({"choices":[{"delta":{"content":[{"x":1}]},"text":"t"}]})", std::nullopt, std::nullopt},
      {R"({"choices":[{"delta":{"role":"assistant"},"message":{"content":"m"}}]})", "m", std::nullopt},
      {R"({"choices":[{"delta":{},"text":"t"}]})", "t", std::nullopt},
      {R"({"choices":[{"delta":{"content":""}}]})", "", std::nullopt},
      {R"({"message":{"content":" piece "},"response":"r"})", std::nullopt, " piece "},
      {R"({"message":{"role":"assistant"},"response":" r"})", std::nullopt, " r"},
      {R"({"done":true})", std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    // Each body goes through both readers, so a row also shows that one provider's form is not
    // taken for the other's.
    EXPECT_EQ(TarnAIChatWire::extractOpenAIStreamDelta(json::parse(row.body)), row.openAI) << row.body;
    EXPECT_EQ(TarnAIChatWire::extractOllamaStreamDelta(json::parse(row.body)), row.ollama) << row.body;
  }
}

// Dollars and credits fall back to the headers independently: with "NaN" dollars and "7" credits
// in the body, the result is 9.5 from the header and 7 from the body. A usable available_usd beats
// available_micros, which is divided by a million (2500000 gives 2.5). Numbers may come as
// strings, but "12abc", true, infinities and 1e400, which no double can hold, count as absent.
TEST(TarnAIChatWireTests, BalancesComeFromTheBodyThenTheHeaders) {
  platform::HttpResponse http;
  // Mixed letter case and padded values are part of the case: names match regardless of case, and
  // " 9.5 " reads as 9.5.
  http.headers = {{"x-veyra-available-usd", " 9.5 "}, {"X-VEYRA-CREDITS-AVAILABLE", "120"}};
  const struct {
    const char* body;
    bool withHeaders;
    std::optional<double> usd;
    std::optional<double> credits;
  } rows[] = {
      {R"({"veyra_billing":{"available_micros":2500000}})", false, 2.5, std::nullopt},
      {R"({"veyra_billing":{"available_usd":"3.75","available_micros":1}})", false, 3.75, std::nullopt},
      {R"({"veyra_billing":{"available_usd":"NaN","credits_available":"7"}})", true, 9.5, 7.0},
      {R"({"veyra_billing":{"available_usd":"inf","available_micros":"x"}})", false, std::nullopt, std::nullopt},
      {R"({"veyra_billing":{"credits_available":" 12.25 "}})", true, 9.5, 12.25},
      {R"({"veyra_billing":{"available_usd":1e400}})", false, std::nullopt, std::nullopt},
      {R"({"veyra_billing":{"available_usd":true,"credits_available":"12abc"}})", false, std::nullopt, std::nullopt},
      {R"({"veyra_billing":"not an object"})", true, 9.5, 120.0},
      {R"({})", true, 9.5, 120.0},
      {R"({"veyra_billing":{"available_usd":4}})", true, 4.0, 120.0},
  };
  for (const auto& row : rows) {
    const auto object = TarnAIChatWire::parseObject(row.body);
    // Both sources are passed as pointers so that either can be left out; the body pointer refers
    // into the local optional, which outlives the call.
    const TarnAIBillingBalance balance =
        TarnAIChatWire::extractBillingBalance(row.withHeaders ? &http : nullptr, object ? &*object : nullptr);
    EXPECT_EQ(balance.availableUSD, row.usd) << row.body;
    EXPECT_EQ(balance.creditsAvailable, row.credits) << row.body;
  }
  EXPECT_EQ(TarnAIChatWire::extractBillingBalance(&http, nullptr),
            (TarnAIBillingBalance{9.5, 120.0}));
  EXPECT_FALSE(TarnAIChatWire::extractBillingBalance(nullptr, nullptr).hasAny());
}

TEST(TarnAIChatWireTests, RequestBodiesCarryModelMessagesAndStreamFlag) {
  const auto ollama = TarnAIConfig::make(TarnAIProvider::ollamaLocal, std::string("http://h"), std::string(""));
  const auto openAI = TarnAIConfig::make(TarnAIProvider::openAI, std::string("http://h"), std::string("gpt"));
  // Bodies are compared as parsed values, so the escaped slash here equals the plain one in the
  // prompt.
  const json messages = json::parse(R"([{"role":"system","content":""},{"role":"user","content":"hi \/ there"}])");
  const struct {
    TarnAIConfig config;
    bool stream;
    // Nullopt means the key must be absent. Ollama streams unless told otherwise, so its whole
    // requests carry an explicit false, while the OpenAI form leaves the key out.
    std::optional<bool> expectedStream;
  } rows[] = {{ollama, false, false}, {ollama, true, true}, {openAI, false, std::nullopt}, {openAI, true, true}};
  for (const auto& row : rows) {
    const json body = json::parse(TarnAIChatWire::requestBody("", "hi / there", row.config, row.stream));
    EXPECT_EQ(body["model"], row.config.model);
    EXPECT_EQ(body["messages"], messages);
    if (row.expectedStream) EXPECT_EQ(body["stream"], *row.expectedStream);
    else EXPECT_FALSE(body.contains("stream"));
    // The size rules out extra keys: model and messages, plus stream where it is expected.
    EXPECT_EQ(body.size(), row.expectedStream ? 3u : 2u);
  }
  // Text that is not UTF-8 still gives a request.
  const json body = json::parse(TarnAIChatWire::requestBody("s", "bad \xff byte", openAI, false));
  // The stray byte becomes U+FFFD, three bytes in UTF-8. Without the replacement, nlohmann's
  // default dump would throw on the invalid text and no request could be built.
  EXPECT_EQ(body["messages"][1]["content"], "bad \xef\xbf\xbd byte");
}

}  // namespace
}  // namespace tarn
