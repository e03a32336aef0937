/*
 * Checks PropertyList as reader and writer of property lists in XML and binary form. Round-trip
 * tests serialize a value, parse the bytes and compare; others feed hand-made input to parse,
 * whose empty result means refusal, while serialize reports refusal by throwing PropertyListError.
 * Small builders make binary lists byte by byte, so that a test can produce object graphs that no
 * value in memory could give, such as cycles. The two directions differ in strictness: ill-formed
 * UTF-8 is replaced on reading but refused on writing, and NUL is refused in both.
 */
#include "Platform/Bundle/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/Support/TestSupport.h"

namespace platform {

// Failures show the value as XML rather than as bytes.
void PrintTo(const PlistValue& value, std::ostream* out) {
  // Printing must not throw while a failure is being reported, and some tests hold values that
  // cannot be written, so the error text stands in for those.
  try {
    *out << PropertyList::serialize(value, PlistFormat::xml);
  } catch (const PropertyListError& error) {
    *out << "<" << error.what() << ">";
  }
}

namespace {

using strevio::test::TemporaryDirectory;

// Seconds of 2001-01-01T00:00:00Z, where property-list dates count from.
constexpr double kReferenceDate = 978307200;

// Mixes the kinds of value with their edge cases, nested containers included. Its date is a whole
// second because XML drops fractions, so the same dictionary can pass through both formats
// unchanged.
PlistValue sampleDictionary() {
  PlistDictionary dictionary;
  dictionary["CFBundleIdentifier"] = "org.veyra.strevio";
  dictionary["escaped"] = "<a & b> \"quoted\" 'single'";
  dictionary["unicode"] = "Grüße — 字幕 🎬";
  dictionary["empty"] = std::string();
  dictionary["zero"] = int64_t{0};
  dictionary["negative"] = int64_t{-42};
  dictionary["largest"] = std::numeric_limits<int64_t>::max();
  dictionary["smallest"] = std::numeric_limits<int64_t>::min();
  // 0.1 has no exact binary form, so the XML text needs enough digits to give back the very same
  // double.
  dictionary["real"] = 0.1;
  dictionary["negativeReal"] = -2.5e-300;
  dictionary["yes"] = true;
  dictionary["no"] = false;
  dictionary["created"] = Date(1700000000);
  dictionary["data"] = PlistData{0x00, 0x01, 0xfe, 0xff};
  dictionary["noData"] = PlistData{};
  dictionary["emptyArray"] = PlistArray{};
  dictionary["emptyDictionary"] = PlistDictionary{};
  PlistDictionary nested;
  nested["languages"] = PlistArray{"en", "de", PlistValue(int64_t{3}), PlistArray{PlistValue(true)}};
  dictionary["nested"] = nested;
  return dictionary;
}

// Builds a binary list by hand: the header, the objects, a table of their offsets, then a trailer
// of 32 bytes. For a single object of 3 bytes the object starts at byte 8, the table at byte 11
// and the trailer at byte 15, which makes 47 bytes. Nothing is checked, so callers can give
// references and a top object that point nowhere.
std::string binaryList(const std::vector<std::string>& objects, uint64_t topObject = 0) {
  // Objects are given encoded; offsets and references are 4 bytes wide.
  std::string bytes = "bplist00";
  std::vector<uint32_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(static_cast<uint32_t>(bytes.size()));
    bytes += object;
  }
  // Writes the lowest width bytes, highest first: 258 in 4 bytes becomes 00 00 01 02.
  auto bigEndian = [](uint64_t value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
  };
  const uint64_t tableOffset = bytes.size();
  for (uint32_t offset : offsets) bytes += bigEndian(offset, 4);
  // The trailer starts with 6 zero bytes, then gives the width of an offset and of a reference,
  // both 4 to match the table above and the references that arrayOf writes.
  bytes += std::string(6, '\0');
  bytes += '\x04';
  bytes += '\x04';
  bytes += bigEndian(objects.size(), 8) + bigEndian(topObject, 8) + bigEndian(tableOffset, 8);
  return bytes;
}

// The first byte holds the array marker 0xA0 and the count in its low four bits, so at most 14
// references fit; 15 would mean that the count follows separately. Three references give 0xA3 and
// 12 more bytes.
std::string arrayOf(const std::vector<uint32_t>& references) {
  std::string object(1, static_cast<char>(0xA0 | references.size()));
  for (uint32_t reference : references) {
    for (int i = 3; i >= 0; --i) object += static_cast<char>((reference >> (8 * i)) & 0xff);
  }
  return object;
}

// The leaf counts as a level: 1 gives the bare string and 3 gives an array in an array around it.
PlistValue nestedArrays(int levels) {
  PlistValue value = "leaf";
  for (int i = 1; i < levels; ++i) {
    PlistArray array;
    array.push_back(std::move(value));
    value = std::move(array);
  }
  return value;
}

bool canSerialize(const PlistValue& value, PlistFormat format) {
  try {
    PropertyList::serialize(value, format);
    return true;
  } catch (const PropertyListError&) {
    return false;
  }
}

class PropertyListRoundTrip : public testing::TestWithParam<PlistFormat> {};

TEST_P(PropertyListRoundTrip, KeepsEveryKindOfValue) {
  const PlistValue original = sampleDictionary();
  std::optional<PlistValue> parsed = PropertyList::parse(PropertyList::serialize(original, GetParam()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, original);
}

TEST_P(PropertyListRoundTrip, KeepsTopLevelValuesOtherThanDictionaries) {
  for (const PlistValue& value : {PlistValue("text"), PlistValue(int64_t{-1}), PlistValue(PlistArray{}),
                                  PlistValue(PlistArray{PlistValue(1.5), PlistValue(Date(kReferenceDate))})}) {
    std::optional<PlistValue> parsed = PropertyList::parse(PropertyList::serialize(value, GetParam()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, value);
  }
}

TEST_P(PropertyListRoundTrip, KeepsNonFiniteReals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (double number : {nan, infinity, -infinity}) {
    SCOPED_TRACE(number);
    std::optional<PlistValue> parsed = PropertyList::parse(PropertyList::serialize(PlistValue(number), GetParam()));
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->get<double>());
    const double back = *parsed->get<double>();
    // NaN is unequal to itself, so EXPECT_EQ would fail even for a correct result.
    if (std::isnan(number)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(back, number);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip, testing::Values(PlistFormat::xml, PlistFormat::binary),
                         [](const testing::TestParamInfo<PlistFormat>& info) {
                           return info.param == PlistFormat::xml ? "Xml" : "Binary";
                         });

TEST(PropertyListTests, DatesKeepWholeSecondsInXmlAndFractionsInBinary) {
  struct Row {
    double seconds;
    double xmlSeconds;
  };
  // XML rounds down to the earlier second, not towards zero: 9.75 seconds before 2001 become 10
  // seconds before, not 9.
  const Row rows[] = {
      {kReferenceDate + 0.5, kReferenceDate},
      {kReferenceDate + 86400.25, kReferenceDate + 86400},
      // Before 2001 with a fraction: libplist reads these back from binary in its own way.
      {kReferenceDate - 9.75, kReferenceDate - 10},
      {kReferenceDate - 2000000000.5, kReferenceDate - 2000000001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    std::optional<PlistValue> binary =
        PropertyList::parse(PropertyList::serialize(PlistValue(Date(row.seconds)), PlistFormat::binary));
    ASSERT_TRUE(binary && binary->get<Date>());
    EXPECT_NEAR(binary->get<Date>()->timeIntervalSince1970(), row.seconds, 1e-6);
    std::optional<PlistValue> xml =
        PropertyList::parse(PropertyList::serialize(PlistValue(Date(row.seconds)), PlistFormat::xml));
    ASSERT_TRUE(xml && xml->get<Date>());
    EXPECT_EQ(xml->get<Date>()->timeIntervalSince1970(), row.xmlSeconds);
  }
}

TEST(PropertyListTests, DatesOutsideTheWritableRangeAreWrittenAtItsEnds) {
  // The writable range is a signed 32-bit count of seconds from 2001, about 68 years to either
  // side. 1e12 seconds lies far past it and is clamped; NaN has no nearest end and becomes the
  // reference date.
  const double latest = kReferenceDate + std::numeric_limits<int32_t>::max();
  const double earliest = kReferenceDate + std::numeric_limits<int32_t>::min();
  const struct {
    double seconds;
    double expected;
  } rows[] = {{1e12, latest}, {-1e12, earliest}, {std::numeric_limits<double>::quiet_NaN(), kReferenceDate}};
  for (const auto& row : rows) {
    std::optional<PlistValue> parsed =
        PropertyList::parse(PropertyList::serialize(PlistValue(Date(row.seconds)), PlistFormat::binary));
    ASSERT_TRUE(parsed && parsed->get<Date>());
    EXPECT_EQ(parsed->get<Date>()->timeIntervalSince1970(), row.expected);
  }
}

TEST(PropertyListTests, ReadsAHandWrittenXmlList) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment -->
  <key>CFBundleShortVersionString</key>
  <string>1.2.0</string>
  <key>LSMinimumSystemVersion</key>
  <integer>-13</integer>
  <key>Scale</key>
  <real>1.5</real>
  <key>Enabled</key>
  <true/>
  <key>Built</key>
  <date>2024-03-01T12:30:00Z</date>
  <key>Blob</key>
  <data>AAEC</data>
  <key>Empty</key>
  <array/>
</dict>
</plist>
)";
  // The Base64 text AAEC is the bytes 0, 1 and 2, and the date element is 1709296200 seconds after
  // 1970. The document type and the XML comment must leave no trace in the result.
  PlistDictionary expected;
  expected["CFBundleShortVersionString"] = "1.2.0";
  expected["LSMinimumSystemVersion"] = int64_t{-13};
  expected["Scale"] = 1.5;
  expected["Enabled"] = true;
  expected["Built"] = Date(1709296200);
  expected["Blob"] = PlistData{0, 1, 2};
  expected["Empty"] = PlistArray{};
  std::optional<PlistValue> parsed = PropertyList::parse(xml);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, PlistValue(expected));
}

TEST(PropertyListTests, ReadsIllFormedUtf8AsReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  // One replacement stands for the longest start of a valid sequence, or else for a single byte.
  // So the cut sequence E2 82 gives one, while C0 AF gives two, as C0 can begin no valid sequence.
  // In the binary row 0x52 announces an ASCII string of two bytes, and 0x81 lies outside ASCII.
  // The first literal is split because a b right after \xff would be read as part of the hex
  // escape.
  const std::vector<std::pair<std::string, PlistValue>> rows = {
      {"<plist><string>a\xff"
       "b</string></plist>",
       PlistValue("a" + replacement + "b")},
      // A lone surrogate: each byte of its three is ill-formed on its own.
      {"<plist><string>&#xD800;</string></plist>", PlistValue(replacement + replacement + replacement)},
      {"<plist><string>\xC3\xA9\xE2\x82</string></plist>", PlistValue("\xC3\xA9" + replacement)},
      {"<plist><dict><key>k\xC0\xAF</key><true/></dict></plist>",
       PlistValue(PlistDictionary{{"k" + replacement + replacement, PlistValue(true)}})},
      {binaryList({"\x52\x81x"}), PlistValue(replacement + "x")},
  };
  for (const auto& [bytes, expected] : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(PropertyList::parse(bytes), expected);
  }
}

TEST(PropertyListTests, ReadsKeyedArchiveUidsAsIntegers) {
  std::optional<PlistValue> parsed = PropertyList::parse(binaryList({std::string("\x80\x05", 2)}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, PlistValue(int64_t{5}));
}

TEST(PropertyListTests, RefusesWhatIsNotAPropertyList) {
  // Half of a binary list lacks the trailer at its end, without which neither the offset table nor
  // the top object can be found.
  std::string truncated = PropertyList::serialize(sampleDictionary(), PlistFormat::binary);
  truncated.resize(truncated.size() / 2);
  std::string cutXml = PropertyList::serialize(sampleDictionary(), PlistFormat::xml);
  cutXml.resize(cutXml.size() / 2);
  // Strings with NUL are given their length, since a conversion from a plain literal would stop at
  // the NUL. 0x62 announces two UTF-16 units, here a and NUL; 0xD1 announces one dictionary pair,
  // whose key is object 1 and whose value is object 2.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"empty", ""},
      {"text", "hello world"},
      {"json", R"({"CFBundleIdentifier": "org.veyra.strevio"})"},
      {"unclosed element", "<plist><string>abc</plist>"},
      {"cut XML", cutXml},
      {"binary header only", "bplist00"},
      {"binary header and garbage", "bplist00" + std::string(64, '\xff')},
      {"cut binary", truncated},
      {"bytes", std::string("\x00\x01\x02\x03\xfe\xff", 6)},
      // NUL has no place in XML, and no string holding one can be written back.
      {"XML with NUL", std::string("<plist><string>a\0b</string></plist>", 35)},
      {"binary string with NUL", binaryList({std::string("\x53"
                                                         "a\0b",
                                                         4)})},
      {"binary UTF-16 string with NUL", binaryList({std::string("\x62\0a\0\0", 5)})},
      {"binary key with NUL", binaryList({std::string("\xD1\0\0\0\x01\0\0\0\x02", 9),
                                          std::string("\x53"
                                                      "a\0b",
                                                      4),
                                          "\x51v"})},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PropertyList::parse(bytes));
  }
}

TEST(PropertyListTests, RefusesListsNestedOrExpandingBeyondReason) {
  constexpr int kLevels = 100000;
  std::string deepXml = "<plist>";
  for (int i = 0; i < kLevels; ++i) deepXml += "<array>";
  for (int i = 0; i < kLevels; ++i) deepXml += "</array>";
  deepXml += "</plist>";

  std::vector<std::string> deepObjects;
  // Object i holds object i + 1, and the empty array at the end closes the chain.
  for (uint32_t i = 0; i + 1 < kLevels; ++i) deepObjects.push_back(arrayOf({i + 1}));
  deepObjects.push_back(arrayOf({}));

  // Each array holds the next one twice: 40 objects would expand to 2^40 values.
  std::vector<std::string> expandingObjects;
  for (uint32_t i = 0; i + 1 < 40; ++i) expandingObjects.push_back(arrayOf({i + 1, i + 1}));
  expandingObjects.push_back(arrayOf({}));

  // In the cyclic row objects 0 and 1 hold each other. The last two rows have a single object,
  // number 0, but refer to numbers 7 and 3.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"deep XML", deepXml},
      {"deep binary", binaryList(deepObjects)},
      {"expanding binary", binaryList(expandingObjects)},
      {"cyclic binary", binaryList({arrayOf({1}), arrayOf({0})})},
      {"reference past the objects", binaryList({arrayOf({7})})},
      {"top object past the objects", binaryList({arrayOf({})}, 3)},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PropertyList::parse(bytes));
  }
}

TEST(PropertyListTests, TheDeepestListThatCanBeWrittenCanBeRead) {
  for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
    // Finds the deepest writable nesting by bisection.
    int writable = 1;
    int tooDeep = 5000;
    ASSERT_FALSE(canSerialize(nestedArrays(tooDeep), format));
    // writable can be written and tooDeep cannot, and each step keeps that while halving the gap:
    // 1 and 5000 give 2500 as the first depth to try. The loop ends when the two are neighbours.
    while (tooDeep - writable > 1) {
      const int middle = writable + (tooDeep - writable) / 2;
      (canSerialize(nestedArrays(middle), format) ? writable : tooDeep) = middle;
    }
    const PlistValue deepest = nestedArrays(writable);
    // Guards against a reader with a lower limit than the writer, which would refuse the program's
    // own output.
    EXPECT_EQ(PropertyList::parse(PropertyList::serialize(deepest, format)), deepest);
  }
}

// Using an object again is neither a cycle nor an excessive expansion, so the string must appear
// at each place that refers to it.
TEST(PropertyListTests, ReadsSharedObjectsOfBinaryLists) {
  // One string referenced from three places, as writers that unique their objects produce.
  std::optional<PlistValue> parsed = PropertyList::parse(binaryList({arrayOf({1, 1, 1}), "\x52hi"}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, PlistValue(PlistArray{"hi", "hi", "hi"}));
}

TEST(PropertyListTests, ReadFileReadsEitherFormatAndRefusesTheRest) {
  TemporaryDirectory directory;
  const PlistValue value = sampleDictionary();
  const std::string xml = directory.write("xml.plist", PropertyList::serialize(value, PlistFormat::xml));
  const std::string binary = directory.write("binary.plist", PropertyList::serialize(value, PlistFormat::binary));
  EXPECT_EQ(PropertyList::readFile(xml), value);
  EXPECT_EQ(PropertyList::readFile(binary), value);
  // A missing file, a folder and a file that is no list all give an empty result rather than an
  // exception.
  EXPECT_FALSE(PropertyList::readFile(directory.file("missing.plist")));
  EXPECT_FALSE(PropertyList::readFile(directory.path()));
  EXPECT_FALSE(PropertyList::readFile(directory.write("notes.txt", "just text")));
}

TEST(PropertyListTests, SerializeRefusesWhatCannotBeWritten) {
  PlistDictionary nulInKey;
  nulInKey[std::string("a\0b", 3)] = "value";
  const PlistValue deep = nestedArrays(1000);
  PlistDictionary latin1Key;
  // 0xE9 is a letter in Latin-1, but alone at the end of a string it is ill-formed UTF-8.
  latin1Key["caf\xe9"] = "value";
  for (const PlistValue& value :
       {PlistValue(std::string("a\0b", 3)), PlistValue(nulInKey), PlistValue("caf\xe9"), PlistValue(latin1Key), deep}) {
    for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
      EXPECT_THROW(PropertyList::serialize(value, format), PropertyListError);
    }
  }
}

}  // namespace
}  // namespace platform
