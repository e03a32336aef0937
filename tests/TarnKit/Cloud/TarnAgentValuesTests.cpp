/*
 * Checks the value type that holds tool arguments, and the tool, step and message types around it.
 * A value has two JSON forms: the plain one, through toFoundation and fromFoundation, where 0 and
 * 1 come back as Booleans, and the tagged one, through toJson and fromJson, which keeps the kind.
 * Tables then pin the accessors and equality, including the edges of the 64-bit range. The last
 * tests write chat messages with nested step records, read them back, and expect a decoding error
 * when a member is missing or has the wrong type.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/AnySendableValue.h"
#include "TarnKit/Cloud/TarnAgentChatMessage.h"
#include "TarnKit/Cloud/TarnAgentStepRecord.h"
#include "TarnKit/Cloud/TarnAgentToolCall.h"
#include "TarnKit/Cloud/TarnAgentToolDefinition.h"
#include "TarnKit/Cloud/TarnAgentToolResult.h"

namespace tarn {
namespace {

using nlohmann::json;
using V = AnySendableValue;

V text(const char* value) { return V::string(value); }
// Takes a double, so an integer literal such as num(3) is stored as 3.0.
V num(double value) { return V::number(value); }
V flag(bool value) { return V::boolean(value); }

// Returns the message so that tests can search it for the reason or the path. The fixed text "(no
// error)" marks a successful read. Another exception type is not caught here and would fail the
// calling test.
std::string decodingError(const json& value) {
  try {
    V::fromJson(value);
  } catch (const platform::JsonDecodingError& error) {
    return error.what();
  }
  return "(no error)";
}

// MARK: - Plain JSON

TEST(AnySendableValueTests, ToFoundationKeepsEveryCaseAndWritesNumbersAsDoubles) {
  const V nested = V::object({{"list", V::array({num(3), text("a"), V::null()})}, {"on", flag(true)}});
  const json plain = nested.toFoundation();
  EXPECT_EQ(plain, json::parse(R"({"list":[3.0,"a",null],"on":true})"));
  // Comparing JSON values treats 3 and 3.0 as equal, so the comparison above would pass for an
  // integer too. Only this check proves that a double was written.
  EXPECT_TRUE(plain["list"][0].is_number_float());
  EXPECT_TRUE(plain["on"].is_boolean());
  EXPECT_TRUE(V::null().toFoundation().is_null());
  EXPECT_EQ(text("ü").toFoundation(), json("ü"));
}

// The number's value decides, not how it was written: 1.0 is read as true just like 1, and the
// rule holds at every depth. The plain form therefore does not round-trip: num(1) is written as
// 1.0 and read back as true. Code that needs the kind kept has to use the tagged form.
TEST(AnySendableValueTests, FromFoundationReadsNumbersZeroAndOneAsBooleans) {
  const struct {
    const char* json;
    V expected;
  } rows[] = {
      {"1", flag(true)},
      {"0", flag(false)},
      {"1.0", flag(true)},
      {"0.0", flag(false)},
      {"true", flag(true)},
      {"false", flag(false)},
      {"2", num(2)},
      {"-1", num(-1)},
      {"1.5", num(1.5)},
      {"18446744073709551615", num(18446744073709551615.0)},
      {"null", V::null()},
      {"\"1\"", text("1")},
      {"[]", V::array({})},
      {"{}", V::object({})},
      {R"([2,[1,{"a":0,"b":[3,"x"]}],null])",
       V::array({num(2), V::array({flag(true), V::object({{"a", flag(false)}, {"b", V::array({num(3), text("x")})}})}),
                 V::null()})},
  };
  for (const auto& row : rows) {
    const V value = V::fromFoundation(json::parse(row.json));
    EXPECT_EQ(value, row.expected) << row.json;
    // Checked apart from equality, so a value read as the wrong case fails even if equality were
    // ever loosened.
    EXPECT_EQ(value.kind(), row.expected.kind()) << row.json;
  }
  // Anything that is no JSON value the model could send becomes null.
  EXPECT_TRUE(V::fromFoundation(json::binary({1, 2})).isNull());
  // A list has no keys, so the result is an empty object rather than an error.
  EXPECT_TRUE(V::objectFromFoundation(json::parse("[1]")).empty());
}

TEST(AnySendableValueTests, ToolDefinitionGivesOneOpenAIToolEntry) {
  const TarnAgentToolDefinition empty("noop", "Does nothing", {});
  EXPECT_EQ(
      empty.toOpenAIDictionary(),
      json::parse(R"({"type":"function","function":{"name":"noop","description":"Does nothing","parameters":{}}})"));
  // A tool without parameters must still send an object, not null or a list.
  EXPECT_TRUE(empty.toOpenAIDictionary()["function"]["parameters"].is_object());

  const TarnAgentToolDefinition search(" search ", "",
                                       {{"type", text("object")},
                                        {"maxItems", num(5)},
                                        {"default", V::null()},
                                        {"properties", V::object({{"q", V::object({{"type", text("string")}})}})}});
  // The parameters go out in the plain form: the null default stays as a member instead of being
  // left out, and 5 is held as a double.
  const json entry = search.toOpenAIDictionary();
  EXPECT_EQ(entry["function"]["name"], " search ");  // nothing trimmed
  EXPECT_EQ(entry["function"]["description"], "");
  EXPECT_TRUE(entry["function"]["parameters"]["default"].is_null());
  EXPECT_TRUE(entry["function"]["parameters"]["maxItems"].is_number_float());
  // Keys come out sorted at every level, and a whole double is written without a fraction, so 5.0
  // appears as 5.
  EXPECT_EQ(platform::JsonWriter::write(entry),
            R"({"function":{"description":"","name":" search ","parameters":{"default":null,"maxItems":5,)"
            R"("properties":{"q":{"type":"string"}},"type":"object"}},"type":"function"})");
}

// MARK: - Accessors

TEST(AnySendableValueTests, StringValueOfEveryCase) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    V value;
    std::optional<std::string> expected;
  } rows[] = {
      {text("weather in Ankara"), "weather in Ankara"},
      {text(""), ""},
      {flag(true), "true"},
      {flag(false), "false"},
      {num(3.0), "3"},
      {num(-0.0), "0"},
      {num(-42), "-42"},
      {num(2.5), "2.5"},
      {num(-2.5), "-2.5"},
      {num(0.1), "0.1"},
      {num(0.0001), "0.0001"},
      {num(0.00001), "1e-05"},
      {num(2.5e-7), "2.5e-07"},
      {num(123456.789), "123456.789"},
      {num(-9223372036854775808.0), "-9223372036854775808"},
      {num(9223372036854775808.0), "9.223372036854776e+18"},
      {num(1e300), "1e+300"},
      {num(nan), "nan"},
      {num(inf), "inf"},
      {num(-inf), "-inf"},
      {V::array({text("a")}), std::nullopt},
      {V::object({}), std::nullopt},
      {V::null(), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(row.value.stringValue(), row.expected) << row.expected.value_or("none");
}

// A text always gives an answer: "true", "yes" and "1" in any letter case are true, and other
// texts, even " yes" with its leading space, are false rather than none. Numbers give none, even 1
// and 0. Plain JSON does not run into this, since fromFoundation has already made Booleans of
// those two.
TEST(AnySendableValueTests, BoolValueReadsBooleansAndTextsOnly) {
  const struct {
    V value;
    std::optional<bool> expected;
  } rows[] = {
      {flag(true), true},
      {flag(false), false},
      {text("TRUE"), true},
      {text("Yes"), true},
      {text("1"), true},
      {text("true"), true},
      {text("no"), false},
      {text("0"), false},
      {text(""), false},
      {text(" yes"), false},
      {text("y"), false},
      {num(1), std::nullopt},
      {num(0), std::nullopt},
      {V::array({}), std::nullopt},
      {V::object({}), std::nullopt},
      {V::null(), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].value.boolValue(), rows[i].expected) << i;
}

// Numbers are cut toward zero, so -2.9 gives -2 and not -3. The range has to be checked before the
// conversion, because casting a double outside the 64-bit range is undefined in C++. -2^63 is
// exactly representable and allowed, while 2^63 is one too high.
TEST(AnySendableValueTests, IntValueTruncatesNumbersAndReadsStrictDecimalTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Texts may have one sign and then ASCII digits only, with no spaces, fraction or exponent.
  // Leading zeros are fine ("007" is 7). A text one past either end of the range gives none
  // instead of wrapping round.
  const struct {
    V value;
    std::optional<int64_t> expected;
  } rows[] = {
      {num(2.9), 2},
      {num(-2.9), -2},
      {num(7), 7},
      {num(-9223372036854775808.0), std::numeric_limits<int64_t>::min()},
      {num(9223372036854775808.0), std::nullopt},
      {num(-1e19), std::nullopt},
      {num(nan), std::nullopt},
      {num(inf), std::nullopt},
      {num(-inf), std::nullopt},
      {text("+42"), 42},
      {text("-0"), 0},
      {text("007"), 7},
      {text("-17"), -17},
      {text("9223372036854775807"), std::numeric_limits<int64_t>::max()},
      {text("-9223372036854775808"), std::numeric_limits<int64_t>::min()},
      {text("9223372036854775808"), std::nullopt},
      {text("-9223372036854775809"), std::nullopt},
      {text(" 42"), std::nullopt},
      {text("42 "), std::nullopt},
      {text("4.0"), std::nullopt},
      {text("4e2"), std::nullopt},
      {text("-"), std::nullopt},
      {text("+"), std::nullopt},
      {text("+-4"), std::nullopt},
      {text(""), std::nullopt},
      {text("\xd9\xa4"), std::nullopt},  // an Arabic-Indic digit is no ASCII digit
      {flag(true), std::nullopt},
      {V::array({}), std::nullopt},
      {V::null(), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].value.intValue(), rows[i].expected) << i;
}

// The case is compared first, so num(1) differs from true. Numbers follow the usual double rules:
// NaN is unequal to itself and 0.0 equals -0.0. Texts and object keys match by Unicode canonical
// equivalence, not by bytes: é as C3 A9 equals e followed by CC 81. Order counts in lists but not
// in objects.
TEST(AnySendableValueTests, EqualityComparesByCaseAndValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    V a;
    V b;
    bool equal;
  } rows[] = {
      {V::object({{"a", num(1)}, {"b", text("x")}}), V::object({{"b", text("x")}, {"a", num(1)}}), true},
      {num(1), flag(true), false},
      {num(0), flag(false), false},
      {V::null(), V::null(), true},
      {V::null(), text(""), false},
      {V::null(), V::array({}), false},
      {num(nan), num(nan), false},
      {num(0.0), num(-0.0), true},
      {text("caf\xc3\xa9"), text("cafe\xcc\x81"), true},  // composed and decomposed é
      {V::object({{"caf\xc3\xa9", num(2)}}), V::object({{"cafe\xcc\x81", num(2)}}), true},
      {V::array({num(1), num(2)}), V::array({num(2), num(1)}), false},
      {V::array({num(2)}), V::array({num(2)}), true},
      {V::object({{"a", num(1)}}), V::object({{"a", num(1)}, {"b", num(1)}}), false},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal) << i;
    // Compared both ways round, so that an object with an extra key is found unequal from either
    // side.
    EXPECT_EQ(rows[i].b == rows[i].a, rows[i].equal) << i;
  }
}

TEST(AnySendableValueTests, ToolTypesCompareAllFields) {
  EXPECT_EQ(TarnAgentToolCall("1", "search", {{"q", text("a")}}), TarnAgentToolCall("1", "search", {{"q", text("a")}}));
  EXPECT_NE(TarnAgentToolCall("1", "search", {{"q", text("a")}}), TarnAgentToolCall("2", "search", {{"q", text("a")}}));
  // The difference between 1 and true reaches through the arguments into the call's own equality.
  EXPECT_NE(TarnAgentToolCall("1", "search", {{"q", num(1)}}), TarnAgentToolCall("1", "search", {{"q", flag(true)}}));
  EXPECT_EQ(TarnAgentToolResult(true, "done", false), TarnAgentToolResult(true, "done", false));
  EXPECT_NE(TarnAgentToolResult(true, "done", false), TarnAgentToolResult(true, "done", true));
  // A key holding null is not the same as an absent key.
  EXPECT_NE(TarnAgentToolDefinition("a", "b", {}), TarnAgentToolDefinition("a", "b", {{"x", V::null()}}));
}

// MARK: - Tagged JSON

TEST(AnySendableValueTests, TaggedFormOfEveryCase) {
  const struct {
    V value;
    const char* json;
  } rows[] = {
      {text("hi"), R"({"string":{"_0":"hi"}})"},
      {num(2.5), R"({"number":{"_0":2.5}})"},
      {num(3), R"({"number":{"_0":3}})"},
      {flag(false), R"({"bool":{"_0":false}})"},
      {V::null(), R"({"null":{}})"},
      {V::array({num(1), V::null()}), R"({"array":{"_0":[{"number":{"_0":1}},{"null":{}}]}})"},
      {V::object({{"k", text("v")}}), R"({"object":{"_0":{"k":{"string":{"_0":"v"}}}}})"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::JsonWriter::write(row.value.toJson()), row.json);
    // Reads the expected text, not the text just written, so writing and reading are each held to
    // the same fixed form and cannot agree on a shared mistake.
    const V back = V::fromJson(json::parse(row.json));
    EXPECT_EQ(back, row.value) << row.json;
    // A number stays a number: the tagged form has no Boolean bridging.
    EXPECT_EQ(back.kind(), row.value.kind()) << row.json;
  }
}

TEST(AnySendableValueTests, TaggedFormReadsExactlyOneCaseMember) {
  // Only known case names are counted, so "other" and "more" do no harm, nor does "extra" beside
  // the payload.
  EXPECT_EQ(V::fromJson(json::parse(R"({"string":{"_0":"a","extra":1},"other":2,"more":null})")), text("a"));
  EXPECT_EQ(V::fromJson(json::parse(R"({"null":{"_0":5}})")), V::null());
  // No case, two cases, and an unknown name alone all give the same error, since the unknown one
  // counts as zero.
  const char* countErrors[] = {R"({})", R"({"string":{"_0":"a"},"number":{"_0":1}})", R"({"other":{"_0":1}})"};
  for (const char* text : countErrors)
    EXPECT_NE(decodingError(json::parse(text)).find("Invalid number of keys found, expected one."), std::string::npos)
        << text;
  // The payload must have the exact type: 1 is no Boolean here and "1" is no number. For null the
  // payload is ignored, but the member itself must still be an object.
  const char* typeErrors[] = {
      R"([])",
      R"("string")",
      R"({"string":"a"})",
      R"({"string":{}})",
      R"({"string":{"_0":1}})",
      R"({"number":{"_0":"1"}})",
      R"({"bool":{"_0":1}})",
      R"({"array":{"_0":{}}})",
      R"({"array":{"_0":[1]}})",
      R"({"object":{"_0":[]}})",
      R"({"object":{"_0":{"k":{}}}})",
      R"({"null":null})",
      R"({"null":[]})",
  };
  for (const char* text : typeErrors) EXPECT_NE(decodingError(json::parse(text)), "(no error)") << text;
  // The inner error names where it happened.
  EXPECT_NE(decodingError(json::parse(R"({"object":{"_0":{"k":{}}}})")).find("object._0.k"), std::string::npos);
}

// JSON has no notation for NaN or infinity. The write throws instead of putting null in their
// place, also when the number sits inside a list.
TEST(AnySendableValueTests, TaggedFormRefusesNumbersJsonCannotHold) {
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(num(value).toJson(), platform::JsonEncodingError);
    EXPECT_THROW(V::array({num(value)}).toJson(), platform::JsonEncodingError);
  }
}

// MARK: - Step records and messages

TarnAgentStepRecord step(const char* tool, bool ok, double since2001) {
  return TarnAgentStepRecord(*platform::Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), tool, "summary", ok,
                             TarnAgentStepRecord::fromReferenceSeconds(since2001));
}

TEST(TarnAgentRecordTests, StepRecordAndMessageWriteTheirFieldsWithDatesSince2001) {
  const TarnAgentStepRecord record = step("search", true, 1.5);
  // Times count from the start of 2001, which is 978307200 seconds after 1970; adding 1.5 gives
  // this value.
  EXPECT_EQ(record.timestamp().timeIntervalSince1970(), 978307201.5);
  EXPECT_EQ(platform::JsonWriter::write(record.toJson()),
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","ok":true,"summary":"summary","timestamp":1.5,)"
            R"("toolName":"search"})");

  // Built with values that the setters then replace, so the written JSON shows whether each setter
  // took effect. The time of -10 lies ten seconds before the reference date and must keep its
  // sign.
  TarnAgentChatMessage message(*platform::Uuid::parse("00000000-0000-4000-8000-00000000000A"),
                               TarnAgentChatMessage::Role::assistant, "first", {}, false,
                               TarnAgentStepRecord::fromReferenceSeconds(-10));
  message.setText("answer");
  message.setSteps({record, step("open", false, 2)});
  message.setIsError(true);
  const json written = message.toJson();
  EXPECT_EQ(written["role"], "assistant");
  EXPECT_EQ(written["text"], "answer");
  EXPECT_EQ(written["isError"], true);
  EXPECT_EQ(written["timestamp"], -10.0);
  EXPECT_EQ(written["id"], "00000000-0000-4000-8000-00000000000A");
  ASSERT_EQ(written["steps"].size(), 2u);
  EXPECT_EQ(written["steps"][1]["toolName"], "open");
  // Goes through real text, not just the JSON value. The writer drops the fraction of whole
  // doubles, so -10.0 returns as the integer -10 and must still be read as a time.
  EXPECT_EQ(TarnAgentChatMessage::fromJson(json::parse(platform::JsonWriter::write(written))), message);
  EXPECT_EQ(TarnAgentStepRecord::fromJson(record.toJson()), record);
}

TEST(TarnAgentRecordTests, ReadingIgnoresOrderAndUnknownKeysAndAcceptsLowerCaseIds) {
  const json value = json::parse(R"({"timestamp":0,"isError":false,"steps":[],"text":"hi","role":"user",
                                    "id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","extra":[1,2]})");
  const TarnAgentChatMessage message = TarnAgentChatMessage::fromJson(value);
  EXPECT_EQ(message.role(), TarnAgentChatMessage::Role::user);
  // The id was read in lower case and is normalized, so ids can be compared whatever case they
  // arrived in.
  EXPECT_EQ(message.id().uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(message.timestamp().timeIntervalSince1970(), 978307200);
}

TEST(TarnAgentRecordTests, ReadingFailsOnEveryMissingOrWrongMember) {
  const json good = json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","role":"user","text":"hi",
      "steps":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","toolName":"t","summary":"s","ok":true,"timestamp":3}],
      "isError":false,"timestamp":1})");
  // The unchanged message has to be readable first; otherwise each row below could throw for a
  // reason unrelated to its own change.
  ASSERT_NO_THROW(TarnAgentChatMessage::fromJson(good));
  // Types are strict: 0 is not false, "true" is not true, null is no text, and role names must
  // match by exact case.
  const struct {
    const char* pointer;
    std::optional<json> replacement;  // none: the member is removed
  } rows[] = {
      {"/isError", std::nullopt},    {"/id", std::nullopt},
      {"/role", std::nullopt},       {"/text", std::nullopt},
      {"/steps", std::nullopt},      {"/timestamp", std::nullopt},
      {"/role", json("system")},     {"/role", json("User")},
      {"/id", json("not-a-uuid")},   {"/id", json(5)},
      {"/text", json(nullptr)},      {"/isError", json(0)},
      {"/timestamp", json("1")},     {"/steps", json::object()},
      {"/steps/0/ok", json("true")}, {"/steps/0/summary", std::nullopt},
  };
  for (const auto& row : rows) {
    // A fresh copy for each row, so exactly one member is wrong at a time.
    json changed = good;
    const json::json_pointer pointer(row.pointer);
    // Setting a member to null would not make it absent, so removal erases the key from its
    // parent: "/steps/0/summary" has the parent "/steps/0" and the key "summary".
    if (row.replacement)
      changed[pointer] = *row.replacement;
    else
      changed[pointer.parent_pointer()].erase(pointer.back());
    // A fault inside a step fails the whole message; the step is not skipped.
    EXPECT_THROW(TarnAgentChatMessage::fromJson(changed), platform::JsonDecodingError)
        << row.pointer << " " << (row.replacement ? row.replacement->dump() : "removed");
  }
}

// Raw texts are matched exactly, and an unknown one gives none instead of a default role.
TEST(TarnAgentRecordTests, RoleHasExactlyTwoRawTexts) {
  EXPECT_EQ(TarnAgentChatMessage::Role::fromRawValue("user"), TarnAgentChatMessage::Role::user);
  EXPECT_EQ(TarnAgentChatMessage::Role::fromRawValue("assistant"), TarnAgentChatMessage::Role::assistant);
  EXPECT_EQ(TarnAgentChatMessage::Role(TarnAgentChatMessage::Role::assistant).rawValue(), "assistant");
  for (const char* other : {"system", "tool", "", "USER"})
    EXPECT_EQ(TarnAgentChatMessage::Role::fromRawValue(other), std::nullopt) << other;
  // Hashes may collide in general, but with just two roles this asks for different ones.
  EXPECT_NE(std::hash<TarnAgentChatMessage::Role>{}(TarnAgentChatMessage::Role::user),
            std::hash<TarnAgentChatMessage::Role>{}(TarnAgentChatMessage::Role::assistant));
}

}  // namespace
}  // namespace tarn
