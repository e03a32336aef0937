#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/Cloud/TarnAIStreamDecoder.h"
#include "TarnKit/Cloud/TarnAIStreamLineSplitter.h"

namespace tarn {
namespace {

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
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(linesOf({text.substr(0, cut), text.substr(cut)}), expected) << "cut at " << cut;
  std::vector<std::string> bytes;
  for (char c : text) bytes.emplace_back(1, c);
  EXPECT_EQ(linesOf(bytes), expected) << "byte by byte";
}

TEST(TarnAIStreamFramingTests, LinesEndAtLineFeedCarriageReturnOrBothAcrossPieces) {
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
  auto stopAtB = [&](std::string_view line) {
    lines.emplace_back(line);
    return line != "b";
  };
  splitter.feed("a\nb\nc\n", stopAtB);
  splitter.feed("d\n", stopAtB);
  splitter.finish(stopAtB);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(linesOf({"short\n", std::string(40, 'x'), std::string(40, 'y'), "\nafter\n"}, 64),
            (std::vector<std::string>{"short", "after"}));
}

TEST(TarnAIStreamFramingTests, ServerSentEventLinesAreClassified) {
  const struct {
    TarnAIProvider provider;
    std::string line;
    TarnAIStreamEvent expected;
  } rows[] = {
      {TarnAIProvider::openAI, R"(data: {"choices":[{"delta":{"content":"Hi"}}]})", {std::string("Hi"), {}, false}},
      {TarnAIProvider::openAI, R"(data:{"choices":[{"delta":{"content":" "}}]})", {std::string(" "), {}, false}},
      {TarnAIProvider::openAI, R"(  {"choices":[{"delta":{"content":"bare"}}]}  )", {std::string("bare"), {}, false}},
      {TarnAIProvider::openAI, R"(data: {"choices":[{"delta":{"content":""}}]})", {}},
      {TarnAIProvider::openAI, "data: [DONE]", {std::nullopt, {}, true}},
      {TarnAIProvider::openAI, "data:[DONE]", {std::nullopt, {}, true}},
      {TarnAIProvider::openAI, "data:  [DONE]  ", {std::nullopt, {}, true}},
      {TarnAIProvider::openAI, "[DONE]", {}},
      {TarnAIProvider::openAI, ": keep-alive", {}},
      {TarnAIProvider::openAI, R"(event: {"choices":[{"delta":{"content":"no"}}]})", {}},
      {TarnAIProvider::openAI, "id: 7", {}},
      {TarnAIProvider::openAI, "retry: 100", {}},
      {TarnAIProvider::openAI, "data: not json", {}},
      {TarnAIProvider::openAI, "data: [1,2]", {}},
      {TarnAIProvider::openAI, R"(data: {"veyra_billing":{"available_usd":2}})", {}},
      {TarnAIProvider::veyraCredits, R"(data: {"veyra_billing":{"credits_available":"40"},"choices":[{"delta":{"content":"x"}}]})",
       {std::string("x"), {std::nullopt, 40.0}, false}},
      {TarnAIProvider::openAI, "data: {\"choices\":[{\"delta\":{\"content\":\"a\xffz\"}}]}",
       {std::string("a\xef\xbf\xbdz"), {}, false}},
      {TarnAIProvider::openAI, "", {}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnAIStreamDecoder::decodeLine(row.provider, row.line), row.expected) << row.line;
}

TEST(TarnAIStreamFramingTests, JsonLinesAreClassified) {
  const struct {
    std::string line;
    TarnAIStreamEvent expected;
  } rows[] = {
      {R"({"message":{"content":"He"},"done":false})", {std::string("He"), {}, false}},
      {R"({"message":{"content":"!"},"done":true})", {std::string("!"), {}, true}},
      {R"({"done":true})", {std::nullopt, {}, true}},
      {R"({"response":"gen","done":"true"})", {std::string("gen"), {}, false}},
      {R"({"response":"","done":1})", {}},
      {R"(data: {"message":{"content":"x"}})", {}},
      {"not json", {}},
      {R"({"veyra_billing":{"available_usd":2},"message":{"content":"y"}})", {std::string("y"), {}, false}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnAIStreamDecoder::decodeLine(TarnAIProvider::ollamaLocal, row.line), row.expected) << row.line;
}

}  // namespace
}  // namespace tarn
