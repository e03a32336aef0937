/*
 * Checks the stages that turn a streamed chat reply into text or an error. Network pieces are
 * split into lines, each line is decoded into an event according to the provider's format, and the
 * payload of a failure event is parsed into a client error. Most cases are table rows pairing an
 * input with its whole expected result, and the stages are tested separately, without shared
 * state.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/Cloud/TarnAIChatWire.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnAIStreamDecoder.h"
#include "TarnKit/Cloud/TarnAIStreamLineSplitter.h"

namespace tarn {
namespace {

// Feeds the pieces in order and then finishes, which hands over a last line that has no line end.
// The callback copies each view at once, so the result does not depend on the splitter's buffer,
// and returns true to ask for more.
std::vector<std::string> linesOf(const std::vector<std::string>& pieces, std::size_t maxLine = 1u << 20) {
  TarnAIStreamLineSplitter splitter(maxLine);
  std::vector<std::string> lines;
  auto collect = [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  };
  for (const auto& piece : pieces) splitter.feed(piece, collect);
  splitter.finish(collect);
  return lines;
}

// Every way of cutting the text in two, and byte by byte, gives the same lines.
void expectLinesAtEverySplit(const std::string& text, const std::vector<std::string>& expected) {
  EXPECT_EQ(linesOf({text}), expected) << "whole";
  // The cut runs from 0 to the full size, so an empty piece is also fed before and after the text.
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(linesOf({text.substr(0, cut), text.substr(cut)}), expected) << "cut at " << cut;
  std::vector<std::string> bytes;
  for (char c : text) bytes.emplace_back(1, c);
  EXPECT_EQ(linesOf(bytes), expected) << "byte by byte";
}

TEST(TarnAIStreamFramingTests, LinesEndAtLineFeedCarriageReturnOrBothAcrossPieces) {
  // A carriage return followed by a line feed is one end, even when the cut falls between them; in
  // the reverse order they are two ends, so "a\n\rb" has an empty line in the middle. An end at
  // the very end of the text adds no empty line, and empty text gives no lines. The multibyte row
  // shows that characters cut apart are joined again.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } rows[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\xc3\xa7\xc4\x9f\r\n\xf0\x9f\x98\x80x", {"\xc3\xa7\xc4\x9f", "\xf0\x9f\x98\x80x"}},
      {"last without end", {"last without end"}},
      {"", {}},
  };
  for (const auto& row : rows) expectLinesAtEverySplit(row.text, row.lines);
}

TEST(TarnAIStreamFramingTests, AStopEndsTheLinesAndOverlongLinesAreDropped) {
  TarnAIStreamLineSplitter splitter;
  std::vector<std::string> lines;
  // Returning false stops the splitter for good: "b" itself is still delivered, but neither the
  // rest of that piece, nor a later feed, nor finish brings another line.
  auto stopAtB = [&](std::string_view line) {
    lines.emplace_back(line);
    return line != "b";
  };
  splitter.feed("a\nb\nc\n", stopAtB);
  splitter.feed("d\n", stopAtB);
  splitter.finish(stopAtB);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  // Each long piece has 40 bytes and fits the limit of 64, but together they form a line of 80.
  // The limit therefore applies to the line across pieces, and the line after it still comes
  // through.
  EXPECT_EQ(linesOf({"short\n", std::string(40, 'x'), std::string(40, 'y'), "\nafter\n"}, 64),
            (std::vector<std::string>{"short", "after"}));
}

// An event of the reply: a JSON object or the end marker.
TarnAIStreamEvent event(std::optional<std::string> delta, TarnAIBillingBalance balance = {}, bool ends = false) {
  TarnAIStreamEvent out;
  out.delta = std::move(delta);
  out.balance = balance;
  out.ends = ends;
  // Separates a recognised event that carries no text from a line that is passed over, which the
  // tables write as {}.
  out.isEvent = true;
  return out;
}

// The payload is kept as raw text, whether or not it is JSON.
TarnAIStreamEvent failure(std::string payload) {
  TarnAIStreamEvent out;
  out.isEvent = true;
  out.failure = std::move(payload);
  return out;
}

TEST(TarnAIStreamFramingTests, ServerSentEventLinesAreClassified) {
  // The name of an error event is no event in itself; it only announces that the data following it
  // is a failure.
  TarnAIStreamEvent errorName;
  errorName.announcesError = true;
  // Some rows differ by one detail that decides the result. A bare JSON object is accepted without
  // the data prefix, but a bare end marker is not. Billing is read for veyraCredits, where the
  // text "40" becomes 40.0, and ignored for openAI. A null error is no failure, and an invalid
  // byte becomes the replacement character.
  const struct {
    TarnAIProvider provider;
    std::string line;
    TarnAIStreamEvent expected;
    // The decoder sees one line at a time, so the caller must tell it that an error event was
    // announced. With the flag "data: upstream died" is a failure, while without it "data: not
    // json" is passed over.
    bool afterErrorEvent = false;
  } rows[] = {
      {TarnAIProvider::openAI, R"(data: {"choices":[{"delta":{"content":"Hi"}}]})", event("Hi")},
      {TarnAIProvider::openAI, R"(data:{"choices":[{"delta":{"content":" "}}]})", event(" ")},
      {TarnAIProvider::openAI, R"(  {"choices":[{"delta":{"content":"bare"}}]}  )", event("bare")},
      {TarnAIProvider::openAI, R"(data: {"choices":[{"delta":{"content":""}}]})", event(std::nullopt)},
      {TarnAIProvider::openAI, "data: [DONE]", event(std::nullopt, {}, true)},
      {TarnAIProvider::openAI, "data:[DONE]", event(std::nullopt, {}, true)},
      {TarnAIProvider::openAI, "data:  [DONE]  ", event(std::nullopt, {}, true)},
      {TarnAIProvider::openAI, "[DONE]", {}},
      {TarnAIProvider::openAI, ": keep-alive", {}},
      {TarnAIProvider::openAI, R"(event: {"choices":[{"delta":{"content":"no"}}]})", {}},
      {TarnAIProvider::openAI, "id: 7", {}},
      {TarnAIProvider::openAI, "retry: 100", {}},
      {TarnAIProvider::openAI, "data: not json", {}},
      {TarnAIProvider::openAI, "data: [1,2]", {}},
      {TarnAIProvider::openAI, R"(data: {"veyra_billing":{"available_usd":2}})", event(std::nullopt)},
      {TarnAIProvider::veyraCredits,
       R"(data: {"veyra_billing":{"credits_available":"40"},"choices":[{"delta":{"content":"x"}}]})",
       event("x", {std::nullopt, 40.0})},
      {TarnAIProvider::openAI, "data: {\"choices\":[{\"delta\":{\"content\":\"a\xffz\"}}]}", event("a\xef\xbf\xbdz")},
      {TarnAIProvider::openAI, "", {}},
      // Failures inside the stream.
      {TarnAIProvider::openAI, "event: error", errorName},
      {TarnAIProvider::openAI, "event:error", errorName},
      {TarnAIProvider::openAI, "event: message", {}},
      {TarnAIProvider::openAI, R"(data: {"message":"overloaded"})", failure(R"({"message":"overloaded"})"), true},
      {TarnAIProvider::openAI, "data: upstream died", failure("upstream died"), true},
      {TarnAIProvider::veyraCredits, R"(data: {"error":{"message":"boom","code":"x"}})",
       failure(R"({"error":{"message":"boom","code":"x"}})")},
      {TarnAIProvider::openAI, R"(data: {"error":null,"choices":[{"delta":{"content":"ok"}}]})", event("ok")},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnAIStreamDecoder::decodeLine(row.provider, row.line, row.afterErrorEvent), row.expected) << row.line;
}

TEST(TarnAIStreamFramingTests, JsonLinesAreClassified) {
  // The stream ends only on a boolean true: neither the text "true" nor the number 1 counts. The
  // last object may carry text and the end together, and a data prefix makes the line foreign to
  // this format.
  const struct {
    std::string line;
    TarnAIStreamEvent expected;
  } rows[] = {
      {R"({"message":{"content":"He"},"done":false})", event("He")},
      {R"({"message":{"content":"!"},"done":true})", event("!", {}, true)},
      {R"({"done":true})", event(std::nullopt, {}, true)},
      {R"({"response":"gen","done":"true"})", event("gen")},
      {R"({"response":"","done":1})", event(std::nullopt)},
      {R"(data: {"message":{"content":"x"}})", {}},
      {"not json", {}},
      {R"({"veyra_billing":{"available_usd":2},"message":{"content":"y"}})", event("y")},
      {R"({"error":"model runner stopped"})", failure(R"({"error":"model runner stopped"})")},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnAIStreamDecoder::decodeLine(TarnAIProvider::ollamaLocal, row.line), row.expected) << row.line;
}

TEST(TarnAIStreamFramingTests, StreamErrorsTakeTheStatusTheyName) {
  using E = TarnAIClientError;
  // With no status in the payload the error takes 500.
  EXPECT_EQ(TarnAIChatWire::parseStreamError(R"({"error":{"message":"boom"}})"), E::httpError(500, "boom"));
  EXPECT_EQ(TarnAIChatWire::parseStreamError(R"({"error":{"message":"slow down","code":429}})"),
            E::httpError(429, "slow down"));
  // The code is a word here, so the number comes from the status field, and 402 becomes the
  // credits error without an amount.
  EXPECT_EQ(TarnAIChatWire::parseStreamError(R"({"error":{"code":"insufficient_credits","status":402}})"),
            E::insufficientCredits(std::nullopt));
  // 200 does not describe a failure, so it is replaced by 500. The error may also be a plain
  // string with the code beside it.
  EXPECT_EQ(TarnAIChatWire::parseStreamError(R"({"error":"x","code":200})"), E::httpError(500, "x"));
  EXPECT_EQ(TarnAIChatWire::parseStreamError("upstream died"), E::httpError(500, "upstream died"));
}

}  // namespace
}  // namespace tarn
