/*
 * Checks that generated identifiers are distinct and well formed, that text and bytes convert both
 * ways, and that equality, ordering and hashing agree. Parsing accepts either letter case, but
 * output is upper case, so comparisons of text use that form.
 */
#include "Platform/Foundation/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace platform {
namespace {

// Accepts groups of 8, 4, 4, 4 and 12 digits, which puts the hyphens at indexes 8, 13, 18 and 23.
// Lower-case digits fail.
bool isUpperHexForm(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

TEST(UuidTest, RandomUuidsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    Uuid uuid;
    const std::string text = uuid.uuidString();
    EXPECT_TRUE(isUpperHexForm(text)) << text;
    // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where the
    // top two bits are fixed at binary 10, leaving 8, 9, A or B.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(UuidTest, RoundTripsInEitherCase) {
  const std::string upper = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  auto parsed = Uuid::parse(upper);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->uuidString(), upper);
  EXPECT_EQ(parsed->bytes()[0], 0xE6);
  EXPECT_EQ(parsed->bytes()[15], 0x5F);

  auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(lower);
  EXPECT_EQ(*lower, *parsed);
  auto mixed = Uuid::parse("e621E1f8-C36c-495A-93fC-0c247A3E6E5f");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(*mixed, *parsed);

  Uuid random;
  // parse returns an optional, and an empty one never equals a value, so a failed parse fails here
  // too.
  EXPECT_EQ(Uuid::parse(random.uuidString()), random);
  EXPECT_EQ(Uuid::fromBytes(random.bytes()), random);
}

TEST(UuidTest, RejectsOtherForms) {
  // Several of these are exactly 36 characters long, such as the one with a shifted hyphen or a
  // leading '+', so a length check alone would let them through.
  const char* rejected[] = {
      "",
      "E621E1F8C36C495A93FC0C247A3E6E5F",
      "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
      "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
      "E621E1F8-C36C-495A-93FC 0C247A3E6E5F",
      " E621E1F8-C36C-495A-93FC-0C247A3E6E5",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E-F",
      "+621E1F8-C36C-495A-93FC-0C247A3E6E5F",
  };
  for (const char* text : rejected) EXPECT_FALSE(Uuid::parse(text)) << text;
}

TEST(UuidTest, OrdersAndHashes) {
  std::array<uint8_t, 16> low{};
  std::array<uint8_t, 16> high{};
  high[0] = 1;
  EXPECT_LT(Uuid::fromBytes(low), Uuid::fromBytes(high));
  EXPECT_EQ(Uuid::fromBytes(low).uuidString(), "00000000-0000-0000-0000-000000000000");

  std::unordered_set<Uuid> set;
  Uuid a;
  set.insert(a);
  set.insert(*Uuid::parse(a.uuidString()));
  set.insert(Uuid());
  // Three insertions leave two entries, because the parsed copy of a equals a. That works only if
  // equal values also hash alike, as checked next.
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(std::hash<Uuid>()(a), std::hash<Uuid>()(*Uuid::parse(a.uuidString())));
}

}  // namespace
}  // namespace platform
