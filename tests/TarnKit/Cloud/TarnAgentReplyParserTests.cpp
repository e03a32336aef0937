/*
 * Checks how a decoded chat reply becomes text plus tool calls, and how a call is shown as one
 * line. Native calls come out as two parallel lists: the parsed calls, and the JSON entries to
 * echo back with the next request. parseReply takes the whole response, picks the first shape that
 * fits and also counts the entries it dropped. A call written as plain text goes through
 * parseFallbackJSONToolCall instead, and summarizeCall hides each value whose argument name
 * isSecretArgumentName accepts. The tests share no state and are mostly tables of literal input
 * and expected output.
 */
#include "TarnKit/Cloud/TarnAgentReplyParser.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Uuid.h"

namespace tarn {
namespace {

using nlohmann::json;
using P = TarnAgentReplyParser;
using V = AnySendableValue;

// Parsing accepts lower case too, so the text must also equal its own uuidString(), which is upper
// case: "e621..." parses but comes back as "E621...", giving false. The parse is tested first
// because an empty optional must not be dereferenced.
bool isUpperCaseUuid(const std::string& text) {
  return platform::Uuid::parse(text) && platform::Uuid::parse(text)->uuidString() == text;
}

TEST(TarnAgentReplyParserTests, NativeArgumentsAsTextOrObjectGiveTheSameCall) {
  const json message = json::parse(R"({"tool_calls":[
      {"id":"call_1","type":"function","function":{"name":"f","arguments":"{\"a\":1,\"b\":\"x\"}"}},
      {"id":"call_2","function":{"name":"f","arguments":{"a":1,"b":"x"}}}]})");
  const auto [calls, raw] = P::parseNativeToolCalls(message);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].id(), "call_1");
  EXPECT_EQ(calls[1].id(), "call_2");
  EXPECT_EQ(calls[0].arguments(), calls[1].arguments());
  EXPECT_EQ(calls[0].arguments().at("a"), V::boolean(true));  // the number 1 arrives as a Boolean
  // Both entries already have a string id and a name, so neither is rewritten: the first keeps its
  // arguments as text, the second as an object and without a "type".
  EXPECT_EQ(raw, std::vector<json>(message["tool_calls"].begin(), message["tool_calls"].end()));
}

TEST(TarnAgentReplyParserTests, NativeEntriesWithoutAFunctionNameAreDropped) {
  // Echoed back, an entry without a function (or without an id) makes the server refuse the next
  // request: only calls are kept, each with the id its tool answer refers to.
  const json message = json::parse(R"({"tool_calls":[
      {"id":"a","function":{"arguments":"{}"}},
      {"id":"b"},
      {"id":"c","function":{"name":7}},
      {"function":{"name":"noId","arguments":"not json"}},
      {"id":5,"function":{"name":"numberId","arguments":"[1,2]"}},
      {"id":"d","function":{"name":"listArgs","arguments":[1]}},
      {"id":"e","function":{"name":"noArgs"}}]})");
  // Seven entries go in and four come out, in input order. "a" has no name, "b" has no function
  // and "c" has a number as its name. Unusable arguments never cost a call its place: broken text,
  // a list in text form, a real list and no arguments at all are each kept.
  const auto [calls, raw] = P::parseNativeToolCalls(message);
  ASSERT_EQ(calls.size(), 4u);
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(calls[0].name(), "noId");
  // A missing id, or one that is no string such as 5, is replaced by a generated UUID.
  EXPECT_TRUE(isUpperCaseUuid(calls[0].id())) << calls[0].id();
  EXPECT_TRUE(calls[0].arguments().empty());
  EXPECT_EQ(calls[1].name(), "numberId");
  EXPECT_TRUE(isUpperCaseUuid(calls[1].id())) << calls[1].id();
  EXPECT_TRUE(calls[1].arguments().empty());
  EXPECT_EQ(calls[2].name(), "listArgs");
  EXPECT_TRUE(calls[2].arguments().empty());
  EXPECT_EQ(calls[3].name(), "noArgs");
  // Two generated ids in one reply must differ, or their tool answers could not be told apart.
  EXPECT_NE(calls[0].id(), calls[1].id());
  // Both lists share one index. A generated id has to be written into the raw entry as well,
  // otherwise the echoed call and its tool answer would name different ids.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(raw[i]["id"], calls[i].id());
    EXPECT_EQ(raw[i]["function"]["name"], calls[i].name());
  }
  // Input index 5 ("d") has moved to output index 2, because the three entries before "noId" are
  // gone.
  EXPECT_EQ(raw[2], message["tool_calls"][5]) << "a well-formed entry goes back unchanged";
  const auto reply = P::parseReply(json{{"message", message}});
  ASSERT_TRUE(reply);
  // 7 entries minus 4 kept calls.
  EXPECT_EQ(reply->droppedToolCalls, 3u);
}

TEST(TarnAgentReplyParserTests, ToolCallsThatAreNoListOfObjectsGiveNothing) {
  // One element that is no object spoils the whole list: in the fourth text the valid call "a" is
  // given up because of the 3 after it.
  for (const char* text : {R"({})", R"({"tool_calls":null})", R"({"tool_calls":{"id":"a"}})",
                           R"({"tool_calls":[{"id":"a","function":{"name":"f"}},3]})", R"({"tool_calls":"x"})"}) {
    const auto [calls, raw] = P::parseNativeToolCalls(json::parse(text));
    EXPECT_TRUE(calls.empty()) << text;
    EXPECT_TRUE(raw.empty()) << text;
  }
}

// An empty text and no text differ here: "" means a known shape without usable content, none means
// parseReply returns nothing. A first choice with a message object wins even when that message is
// empty, so "later" is not reached. Content parts without text are skipped and the rest joined by
// a line break ("a\nb"), but a bare string among the parts makes the whole text empty.
TEST(TarnAgentReplyParserTests, ReplyShapesInOrder) {
  const struct {
    const char* json;
    std::optional<std::string> text;  // none: no known shape
    std::size_t calls;
  } rows[] = {
      {R"({"choices":[{"message":{"content":"hi"}}]})", "hi", 0},
      {R"({"choices":[{"message":{"content":[{"type":"text","text":"a"},{"type":"image"},{"text":"b"}]}}]})", "a\nb",
       0},
      {R"({"choices":[{"message":{"content":[{"text":"a"},"b"]}}]})", "", 0},
      {R"({"choices":[{"message":{"content":null,"tool_calls":[{"id":"1","function":{"name":"f"}}]}}]})", "", 1},
      {R"({"choices":[{"message":{}}],"message":{"content":"later"}})", "", 0},
      // A first choice without a message object passes to the later shapes.
      {R"({"choices":[{}],"message":{"content":"ollama"}})", "ollama", 0},
      {R"({"choices":[{"message":"x"}],"response":"generated"})", "generated", 0},
      {R"({"choices":[],"message":{"content":"ollama"}})", "ollama", 0},
      {R"({"message":{"content":"  spaced  ","tool_calls":[{"function":{"name":"g","arguments":{}}}]}})", "  spaced  ",
       1},
      {R"({"message":{"content":[{"text":"parts are OpenAI-only"}]}})", "", 0},
      {R"({"response":"generated"})", "generated", 0},
      {R"({"response":5})", std::nullopt, 0},
      {R"({"error":"x"})", std::nullopt, 0},
      {R"([])", std::nullopt, 0},
  };
  for (const auto& row : rows) {
    // With exceptions turned off, a malformed row would give a discarded value instead of ending
    // the test with a throw.
    const json value = json::parse(row.json, nullptr, false);
    const auto result = P::parseReply(value);
    ASSERT_EQ(result.has_value(), row.text.has_value()) << row.json;
    if (!result) continue;
    EXPECT_EQ(result->text, *row.text) << row.json;
    EXPECT_EQ(result->toolCalls.size(), row.calls) << row.json;
  }
}

// The tool name is trimmed (" open " becomes "open") and must not be blank afterwards. The key
// "tool" is matched by exact case, and arguments that are no object count as empty. The number 1
// turns into a Boolean here as it does for native calls, while 2 stays a number.
TEST(TarnAgentReplyParserTests, FallbackCallsFromFencedOrBareObjects) {
  const struct {
    const char* text;
    std::optional<std::string> tool;
    V::Object arguments;
  } rows[] = {
      {"```json\n{\"tool\": \"x\", \"arguments\": {\"q\": \"a\", \"n\": 2}}\n```",
       "x",
       {{"q", V::string("a")}, {"n", V::number(2)}}},
      {"\n```json\n{\"tool\":\" open \"}\n```\n", "open", {}},
      // Only a reply that is the call: a block quoted inside an answer is none.
      {"Let me look.\n```json\n{\"tool\":\" open \"}\n```", std::nullopt, {}},
      {"```json\n{\"tool\":\"open\"}\n```\nthen more", std::nullopt, {}},
      {"  {\"tool\":\"bare\",\"arguments\":[1]}  \n", "bare", {}},
      {"{\"tool\":\"t\",\"arguments\":{\"flag\":1}}", "t", {{"flag", V::boolean(true)}}},
      {"```json {\"tool\":\"first\"} ``` ```json {\"tool\":\"second\"} ```", std::nullopt, {}},
      {"no quotes: {tool: x}", std::nullopt, {}},
      {"{\"Tool\":\"x\"}", std::nullopt, {}},
      {"```json\n{\"tool\":\"x\"}", std::nullopt, {}},  // no closing fence and no bare object
      {"text {\"tool\":\"x\"}", std::nullopt, {}},
      {"```json\n[\"tool\"]\n```", std::nullopt, {}},
      {"{\"tool\":\"   \"}", std::nullopt, {}},
      {"{\"tool\":5}", std::nullopt, {}},
      {"{\"tool\":\"x\",}", std::nullopt, {}},
      // A plain fence without "json" is no opening fence, and the text does not begin with a brace.
      {"```\n{\"tool\":\"x\"}\n```", std::nullopt, {}},
      {"", std::nullopt, {}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::optional<std::string>& expectedTool = rows[i].tool;
    const std::optional<TarnAgentToolCall> call = P::parseFallbackJSONToolCall(rows[i].text);
    ASSERT_EQ(call.has_value(), expectedTool.has_value()) << rows[i].text;
    if (!call) continue;
    EXPECT_EQ(call->name(), *expectedTool) << rows[i].text;
    EXPECT_EQ(call->arguments(), rows[i].arguments) << rows[i].text;
    // The text form carries no id, so one is generated.
    EXPECT_TRUE(isUpperCaseUuid(call->id()));
  }
}

// Arguments are sorted by key before the first two are taken: z, a, m gives a and m. A text may
// have 36 characters; a longer one is cut to 36 plus an ellipsis, and one of exactly 36 stays
// whole. Lists, objects and null show only the ellipsis.
TEST(TarnAgentReplyParserTests, SummariesShowTheFirstTwoArgumentsInKeyOrder) {
  const std::string forty(40, 'w');
  const struct {
    TarnAgentToolCall call;
    std::string summary;
  } rows[] = {
      {TarnAgentToolCall("1", "search", {{"query", V::string("weather in Ankara")}, {"limit", V::number(5)}}),
       "search(limit=5, query=weather in Ankara)"},
      {TarnAgentToolCall("1", "sort", {{"z", V::number(1)}, {"a", V::number(2)}, {"m", V::number(3)}}),
       "sort(a=2, m=3)"},
      {TarnAgentToolCall("1", "ping", {}), "ping"},
      {TarnAgentToolCall("1", "one", {{"flag", V::boolean(false)}}), "one(flag=false)"},
      {TarnAgentToolCall("1", "shapes", {{"list", V::array({})}, {"map", V::object({})}}),
       "shapes(list=\u2026, map=\u2026)"},
      {TarnAgentToolCall("1", "nil", {{"x", V::null()}}), "nil(x=\u2026)"},
      {TarnAgentToolCall("1", "long", {{"text", V::string(forty)}}), "long(text=" + std::string(36, 'w') + "\u2026)"},
      {TarnAgentToolCall("1", "exact", {{"text", V::string(std::string(36, 'e'))}}),
       "exact(text=" + std::string(36, 'e') + ")"},
      {TarnAgentToolCall("1", "login", {{"password", V::string("hunter2")}, {"user", V::string("ada")}}),
       "login(password=\u2022\u2022\u2022\u2022, user=ada)"},
  };
  for (const auto& row : rows) EXPECT_EQ(P::summarizeCall(row.call), row.summary);

  // User-perceived characters: each flag is one character of eight bytes.
  std::string flags;
  // 37 flags are one over the limit, so 36 must remain. Counting code points would keep only 18
  // flags, and counting bytes would cut inside the fifth.
  for (int i = 0; i < 37; ++i) flags += "\U0001F1F9\U0001F1F7";
  std::string shown;
  for (int i = 0; i < 36; ++i) shown += "\U0001F1F9\U0001F1F7";
  EXPECT_EQ(P::summarizeCall(TarnAgentToolCall("1", "flags", {{"t", V::string(flags)}})),
            "flags(t=" + shown + "\u2026)");
}

// Every secret-like name is masked, in any letter case and inside longer names.
TEST(TarnAgentReplyParserTests, SummariesMaskEverySecretLikeArgument) {
  const char* secretNames[] = {
      "password",      "api_token",          "client_secret", "apiKey", "API_KEY",  "key",
      "Authorization", "x-auth-token",       "sessionCookie", "COOKIE", "PassWord", "privateKeyPem",
      "Set-Cookie",    "proxy_authorization"};
  for (const char* name : secretNames) {
    EXPECT_TRUE(P::isSecretArgumentName(name)) << name;
    const std::string summary = P::summarizeCall(TarnAgentToolCall("1", "call", {{name, V::string("s3cr3t-value")}}));
    // The mask is four bullets whatever the value, so its length does not show either: twelve
    // characters here and the number 12345 below give the same mask.
    EXPECT_EQ(summary, std::string("call(") + name + "=\u2022\u2022\u2022\u2022)");
    EXPECT_EQ(summary.find("s3cr3t"), std::string::npos) << summary;
  }
  // "auth" alone does not make a name secret: "auth_mode" stays readable, while "x-auth-token" and
  // "proxy_authorization" are masked.
  for (const char* name : {"query", "url", "limit", "user", "auth_mode", "title"})
    EXPECT_FALSE(P::isSecretArgumentName(name)) << name;
  // Masked whatever the value's kind.
  EXPECT_EQ(P::summarizeCall(TarnAgentToolCall("1", "set", {{"token", V::number(12345)}})),
            "set(token=\u2022\u2022\u2022\u2022)");
}

}  // namespace
}  // namespace tarn
