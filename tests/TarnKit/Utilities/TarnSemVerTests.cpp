/*
 * Checks parsing, ordering, bumping, release-step validation and JSON coding of three-part
 * versions, along with their error type and the bump kinds. The bump rules and validateTransition
 * belong together: an accepted step is one that the requested kind of bump would itself produce.
 * Versions built by the constructor have no negative components, but decoded ones may, so the
 * arithmetic is also tested at the limits of the 64-bit range. Failures are checked by comparing
 * whole error values, including the versions they carry.
 */
#include "TarnKit/Utilities/TarnSemVer.h"

#include <limits>
#include <optional>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Utilities/TarnSemVerError.h"
#include "TarnKit/Utilities/TarnVersionBumpKind.h"

namespace tarn {
namespace {

using Kind = TarnVersionBumpKind;
// Adding one to this value would overflow, which is undefined behaviour for signed integers, so
// the code under test has to check before it adds.
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// Outer whitespace and a single leading "v" or "V" are removed, then exactly three integers are
// required. The sign is judged by value: "-0" is zero and passes, "-1" does not. Leading zeros are
// accepted, whitespace inside is not, and a component one above the 64-bit maximum is refused
// rather than wrapped.
TEST(TarnSemVerTests, ParsesStrictTriples) {
  const struct {
    std::string text;
    std::optional<TarnSemVer> version;
  } rows[] = {
      {"1.2.3", TarnSemVer(1, 2, 3)},
      {"  v1.2.3 \n", TarnSemVer(1, 2, 3)},
      {"V1.2.3", TarnSemVer(1, 2, 3)},
      {"01.02.03", TarnSemVer(1, 2, 3)},
      {"+1.2.3", TarnSemVer(1, 2, 3)},
      {"-0.1.0", TarnSemVer(0, 1, 0)},
      {"9223372036854775807.0.0", TarnSemVer(kLargest, 0, 0)},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1..3", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"1.2.3+build", std::nullopt},
      {"vv1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1.-2.3", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"1.2. 3", std::nullopt},
      {"1.2.+", std::nullopt},
      {"9223372036854775808.0.0", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnSemVer::parsing(row.text), row.version) << "'" << row.text << "'";
}

// parse is the throwing counterpart of parsing. The error keeps the text as it was given, with its
// leading space, so the message shows what the caller really passed.
TEST(TarnSemVerTests, ParseThrowsInvalidFormatWithTheTextUnchanged) {
  try {
    TarnSemVer::parse(" abc");
    FAIL() << "expected an error";
  } catch (const TarnSemVerError& error) {
    EXPECT_EQ(error, TarnSemVerError::invalidFormat(" abc"));
    EXPECT_STREQ(error.what(), "Invalid SemVer 2.0.0 string: ' abc' (expected MAJOR.MINOR.PATCH).");
  }
  EXPECT_EQ(TarnSemVer::parse("v2.0.1"), TarnSemVer(2, 0, 1));
}

TEST(TarnSemVerTests, ClampsNegativeComponentsAndDescribes) {
  EXPECT_EQ(TarnSemVer(-1, 2, -3), TarnSemVer(0, 2, 0));
  EXPECT_EQ(TarnSemVer(1, 2, 3).description(), "1.2.3");
}

TEST(TarnSemVerTests, OrdersByMajorMinorPatch) {
  // Components compare as numbers; as text, "10" would sort before "9".
  EXPECT_GT(TarnSemVer(1, 10, 0), TarnSemVer(1, 9, 9));
  EXPECT_GT(TarnSemVer(2, 0, 0), TarnSemVer(1, 99, 99));
  EXPECT_LT(TarnSemVer(1, 2, 3), TarnSemVer(1, 2, 4));
  EXPECT_EQ(TarnSemVer(1, 2, 3), TarnSemVer(1, 2, 3));
  // Equal versions must also hash alike, or the duplicate would stay in the set and the size would
  // be 3.
  std::unordered_set<TarnSemVer> set{TarnSemVer(1, 2, 3), TarnSemVer(1, 2, 3), TarnSemVer(3, 2, 1)};
  EXPECT_EQ(set.size(), 2u);
}

// Raising a component resets the ones after it to zero, so a minor bump of 1.2.3 gives 1.3.0. A
// build bump leaves the triple as it is.
TEST(TarnSemVerTests, BumpsByKind) {
  const TarnSemVer base(1, 2, 3);
  EXPECT_EQ(base.bumped(Kind::patch), TarnSemVer(1, 2, 4));
  EXPECT_EQ(base.bumped(Kind::minor), TarnSemVer(1, 3, 0));
  EXPECT_EQ(base.bumped(Kind::major), TarnSemVer(2, 0, 0));
  EXPECT_EQ(base.bumped(Kind::build), TarnSemVer(1, 2, 3));
}

// The error names the kind and the version that could not be raised. A build bump adds nothing and
// so still succeeds at the limit.
TEST(TarnSemVerTests, BumpsAtTheLargestComponentThrowInsteadOfOverflowing) {
  const TarnSemVer top(kLargest, kLargest, kLargest);
  for (Kind kind : {Kind::patch, Kind::minor, Kind::major}) {
    try {
      top.bumped(kind);
      FAIL() << rawValue(kind);
    } catch (const TarnSemVerError& error) {
      EXPECT_EQ(error, TarnSemVerError::bumpOutOfRange(kind, top.description()));
    }
  }
  EXPECT_EQ(top.bumped(Kind::build), top);
  // Only the bumped component matters.
  EXPECT_EQ(TarnSemVer(1, kLargest, 5).bumped(Kind::major), TarnSemVer(2, 0, 0));
}

TEST(TarnSemVerTests, ValidatesReleaseSteps) {
  // Names the three kinds of refusal apart from success, so that the table can say which rule has
  // to reject a row.
  enum class Outcome { accepted, downgrade, multiStep, mismatch };
  const TarnSemVer from(1, 2, 3);
  const struct {
    TarnSemVer to;
    Kind kind;
    Outcome outcome;
  } rows[] = {
      {TarnSemVer(1, 2, 4), Kind::patch, Outcome::accepted},  {TarnSemVer(1, 3, 0), Kind::minor, Outcome::accepted},
      {TarnSemVer(2, 0, 0), Kind::major, Outcome::accepted},  {TarnSemVer(1, 2, 3), Kind::build, Outcome::accepted},
      {TarnSemVer(1, 2, 2), Kind::patch, Outcome::downgrade}, {TarnSemVer(1, 2, 2), Kind::build, Outcome::downgrade},
      {TarnSemVer(0, 9, 9), Kind::major, Outcome::downgrade}, {TarnSemVer(1, 2, 5), Kind::patch, Outcome::multiStep},
      {TarnSemVer(1, 4, 0), Kind::minor, Outcome::multiStep}, {TarnSemVer(3, 0, 0), Kind::major, Outcome::multiStep},
      {TarnSemVer(1, 2, 3), Kind::patch, Outcome::mismatch},  {TarnSemVer(1, 3, 0), Kind::patch, Outcome::mismatch},
      {TarnSemVer(1, 3, 3), Kind::minor, Outcome::mismatch},  {TarnSemVer(2, 5, 0), Kind::major, Outcome::mismatch},
      {TarnSemVer(1, 2, 4), Kind::build, Outcome::mismatch},
  };
  for (const auto& row : rows) {
    const std::string label = row.to.description() + " " + std::string(rawValue(row.kind));
    if (row.outcome == Outcome::accepted) {
      EXPECT_NO_THROW(TarnSemVer::validateTransition(from, row.to, row.kind)) << label;
      // Accepted rows must not reach the try block below, which counts a normal return as a
      // failure.
      continue;
    }
    try {
      TarnSemVer::validateTransition(from, row.to, row.kind);
      ADD_FAILURE() << label << " was accepted";
    } catch (const TarnSemVerError& error) {
      const std::string to = row.to.description();
      switch (row.outcome) {
        case Outcome::downgrade:
          EXPECT_EQ(error, TarnSemVerError::downgradeNotAllowed("1.2.3", to)) << label;
          break;
        case Outcome::multiStep:
          EXPECT_EQ(error, TarnSemVerError::multiStepJumpBlocked("1.2.3", to)) << label;
          break;
        default:
          EXPECT_EQ(error, TarnSemVerError::unexpectedBumpKind(row.kind, "1.2.3", to)) << label;
          break;
      }
    }
  }
}

// The texts are compared in full, so any change of wording shows up here.
TEST(TarnSemVerTests, ErrorMessages) {
  const struct {
    TarnSemVerError error;
    const char* message;
  } rows[] = {
      {TarnSemVerError::invalidFormat("abc"), "Invalid SemVer 2.0.0 string: 'abc' (expected MAJOR.MINOR.PATCH)."},
      {TarnSemVerError::downgradeNotAllowed("1.2.3", "1.2.2"), "Version downgrade blocked: 1.2.3 -> 1.2.2."},
      {TarnSemVerError::multiStepJumpBlocked("1.2.3", "1.2.5"),
       "Multi-step version jump blocked by Veyra policy: 1.2.3 -> 1.2.5. Only +1 increments are permitted."},
      {TarnSemVerError::unexpectedBumpKind(Kind::minor, "1.2.3", "1.3.3"),
       "Transition 1.2.3 -> 1.3.3 does not match requested 'minor' bump."},
  };
  for (const auto& row : rows) EXPECT_STREQ(row.error.what(), row.message);
  // Both errors carry the same two versions, so only the case can make them unequal.
  EXPECT_NE(TarnSemVerError::downgradeNotAllowed("1.2.3", "1.2.2"),
            TarnSemVerError::multiStepJumpBlocked("1.2.3", "1.2.2"));
}

// Decoded versions may hold any components; the rule must not overflow on them.
TEST(TarnSemVerTests, ValidationNearTheLimitsIsDefined) {
  const TarnSemVer top = TarnSemVer::fromJson({{"major", 1}, {"minor", 2}, {"patch", kLargest}});
  // The expected patch would be one above the maximum, so the step has to be refused without
  // computing it.
  EXPECT_THROW(TarnSemVer::validateTransition(top, top, Kind::patch), TarnSemVerError);
  // The full patch component does no harm here, because a minor bump resets it to zero.
  EXPECT_NO_THROW(TarnSemVer::validateTransition(top, TarnSemVer(1, 3, 0), Kind::minor));

  // Decoding is needed to get this value, since the constructor would clamp it to zero. The
  // distance from the smallest to the largest major is 2^64 - 1, which does not fit a signed
  // 64-bit difference; the step must still be reported as a jump.
  const TarnSemVer negative =
      TarnSemVer::fromJson({{"major", std::numeric_limits<int64_t>::min()}, {"minor", 0}, {"patch", 0}});
  try {
    TarnSemVer::validateTransition(negative, TarnSemVer(kLargest, 0, 0), Kind::major);
    FAIL() << "expected an error";
  } catch (const TarnSemVerError& error) {
    EXPECT_EQ(error.errorCase(), TarnSemVerError::Case::multiStepJumpBlocked);
  }
}

TEST(TarnSemVerTests, CodesAsThreeIntegers) {
  const TarnSemVer version(1, 2, 3);
  EXPECT_EQ(version.toJson(), nlohmann::json::parse(R"({"major":1,"minor":2,"patch":3})"));
  EXPECT_EQ(TarnSemVer::fromJson(version.toJson()), version);
  // Decoding keeps a negative component as it is, while the constructor turns it into zero.
  EXPECT_EQ(TarnSemVer::fromJson(nlohmann::json::parse(R"({"major":-1,"minor":2,"patch":3})")).major(), -1);
  // A missing component and a number given as a string are both refused; neither is filled in or
  // converted.
  EXPECT_THROW(TarnSemVer::fromJson(nlohmann::json::parse(R"({"major":1,"minor":2})")), platform::JsonDecodingError);
  EXPECT_THROW(TarnSemVer::fromJson(nlohmann::json::parse(R"({"major":"1","minor":2,"patch":3})")),
               platform::JsonDecodingError);
}

// Raw values match by exact case. As with log levels, the string lookup returns an empty optional
// for an unknown name, while JSON decoding throws.
TEST(TarnSemVerTests, BumpKindRawValues) {
  const struct {
    Kind kind;
    const char* raw;
  } rows[] = {{Kind::build, "build"}, {Kind::patch, "patch"}, {Kind::minor, "minor"}, {Kind::major, "major"}};
  for (const auto& row : rows) {
    EXPECT_EQ(rawValue(row.kind), row.raw);
    EXPECT_EQ(tarnVersionBumpKind(row.raw), row.kind);
    EXPECT_EQ(tarnVersionBumpKindFromJson(toJson(row.kind)), row.kind);
  }
  EXPECT_EQ(tarnVersionBumpKind("Patch"), std::nullopt);
  EXPECT_THROW(tarnVersionBumpKindFromJson("hotfix"), platform::JsonDecodingError);
}

}  // namespace
}  // namespace tarn
