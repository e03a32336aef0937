/*
 * Pins down the list of app identities and the ways into it: by ordinal, by exact raw id, by
 * loosely written name, from JSON and from the running program's own names. Exact lookup and JSON
 * accept the raw id alone, while resolve also takes bundle identifiers, other letter cases,
 * punctuation and aliases. The current identity is found by trying up to four names in a fixed
 * order. Adding, removing or moving an identity changes the counts and ordinals expected here.
 */
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

TEST(TarnAppIdentity, AllCasesAreInOrdinalOrderWithDistinctLowerCaseRawIds) {
  const auto& all = TarnAppIdentity::allCases();
  ASSERT_EQ(all.size(), 101u);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Position and ordinal must agree, because the tests below index this list by ordinal.
    EXPECT_EQ(all[i].ordinal(), static_cast<int>(i));
    std::string id(all[i].rawValue());
    EXPECT_EQ(all[i].id(), id);
    for (char c : id) EXPECT_TRUE(c >= 'a' && c <= 'z') << id;
    EXPECT_EQ(TarnAppIdentity::fromRawValue(id), all[i]);
    // The set drops duplicates, so its final size of 101 shows that no two identities share a raw
    // id.
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 101u);
  // Ordinals up to 100 fit in one byte, which keeps the type cheap to pass and store by value.
  EXPECT_EQ(sizeof(TarnAppIdentity), 1u);
}

TEST(TarnAppIdentity, FamilyBoundariesAndNamedOrdinals) {
  struct Case {
    int ordinal;
    const char* rawId;
  };
  const Case cases[] = {{0, "ambrel"},   {1, "brannic"},  {2, "corvane"},  {9, "jorvane"}, {37, "pallard"},
                        {38, "quillam"}, {43, "strevio"}, {59, "lorvish"}, {60, "mendrel"}, {61, "norvik"},
                        {67, "wyvel"},   {68, "upvarn"},  {100, "dravish"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TarnAppIdentity::allCases()[c.ordinal].rawValue(), c.rawId);
  }
  EXPECT_EQ(TarnAppIdentity::allCases()[43], TarnAppIdentity::strevio);
  // The last ordinal is 100, so 101 is the first one past the end and -1 the first one before the
  // start. Both give no value instead of being clamped.
  EXPECT_EQ(TarnAppIdentity::fromOrdinal(101), std::nullopt);
  EXPECT_EQ(TarnAppIdentity::fromOrdinal(-1), std::nullopt);
}

TEST(TarnAppIdentity, RawValuesMatchExactlyAndCaseSensitively) {
  EXPECT_EQ(TarnAppIdentity::fromRawValue("norvik"), TarnAppIdentity::norvik);
  // Case, surrounding spaces, the alias brisquel and a bundle identifier are all turned down here,
  // though resolve accepts names of these kinds.
  for (const char* other : {"Norvik", " norvik", "norvik ", "brisquel", "", "com.veyra.norvik"}) {
    EXPECT_EQ(TarnAppIdentity::fromRawValue(other), std::nullopt) << other;
  }
}

TEST(TarnAppIdentity, ResolveNormalisesNamesAndKnowsTheAliases) {
  struct Case {
    const char* name;
    std::optional<TarnAppIdentity> expected;
  };
  // Only the last non-empty part between dots counts: "com.veyra.norvik." still gives norvik, but
  // "com.veyra.norvik.agent" is judged by agent and gives nothing. Punctuation inside that part is
  // dropped before the comparison, so "Nor-vik" becomes norvik while "norvik-cli" becomes
  // norvikcli, which is no id. The whole word must match; a known name at its start is not enough.
  const Case cases[] = {
      {"com.veyra.wyvel", TarnAppIdentity::wyvel},
      {"Wyvel", TarnAppIdentity::wyvel},
      {"WYVEL", TarnAppIdentity::wyvel},
      {"brisquel", TarnAppIdentity::wyvel},
      {"com.veyra.Brisquel", TarnAppIdentity::wyvel},
      {"Jorlimb", TarnAppIdentity::jorvane},
      {"Coltrave", TarnAppIdentity::corvane},
      {"colvrin", TarnAppIdentity::corvane},
      {"brenmar", TarnAppIdentity::brannic},
      {"Norvik", TarnAppIdentity::norvik},
      {"com.veyra.norvik", TarnAppIdentity::norvik},
      {"com.veyra.norvik.", TarnAppIdentity::norvik},
      {"Nor-vik", TarnAppIdentity::norvik},
      {"nor_vik!", TarnAppIdentity::norvik},
      {"\xC3\x91orvik", std::nullopt},  // Ñ is a letter kept as itself
      {"Strevio Mini", std::nullopt},   // strevimini
      {"", std::nullopt},
      {".", std::nullopt},
      {"...", std::nullopt},
      {"com.veyra.norvik.agent", std::nullopt},
      {"norvik-cli", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TarnAppIdentity::resolve(c.name), c.expected) << c.name;
  }
  // The alias is also a constant of its own, equal to wyvel and not a further identity, so it adds
  // nothing to the count of 101.
  EXPECT_EQ(TarnAppIdentity::brisquel, TarnAppIdentity::wyvel);
}

TEST(TarnAppIdentity, ResolveLowerCasesBeyondASCII) {
  // Full Unicode lower-casing: a capital with a combining mark stays a letter plus a mark, both kept,
  // so the word is no raw id; plain letters lower-cased anywhere in the word still match.
  EXPECT_EQ(TarnAppIdentity::resolve("STREVIO"), TarnAppIdentity::strevio);
  // The bytes CC 81 are the combining acute accent U+0301. It survives normalising, so the word
  // differs from the raw id.
  EXPECT_EQ(TarnAppIdentity::resolve("Stre\xCC\x81vio"), std::nullopt);
  // A hex escape in a C++ string runs on over any hex digits that follow. The letter s ends it
  // here; a word starting with a to f would need the literal split.
  EXPECT_EQ(TarnAppIdentity::resolve("\xE2\x80\x8Bstrevio\xE2\x84\xA2"), TarnAppIdentity::strevio);  // ZWSP, TM dropped
}

// The hash comes from the text and not from the ordinal, so it equals the hash of the raw id as a
// string view.
TEST(TarnAppIdentity, HashesLikeItsRawId) {
  std::hash<TarnAppIdentity> hashIdentity;
  std::hash<std::string_view> hashText;
  for (TarnAppIdentity identity : TarnAppIdentity::allCases()) {
    EXPECT_EQ(hashIdentity(identity), hashText(identity.rawValue()));
  }
  EXPECT_EQ(hashIdentity(TarnAppIdentity::brisquel), hashIdentity(TarnAppIdentity::wyvel));
}

TEST(TarnAppIdentity, JsonIsTheRawIdStrictly) {
  EXPECT_EQ(TarnAppIdentity(TarnAppIdentity::norvik).toJson(), nlohmann::json("norvik"));
  EXPECT_EQ(TarnAppIdentity::fromJson(*platform::JsonReader::parse("\"norvik\"")), TarnAppIdentity::norvik);
  // All of these are well-formed JSON, so it is the value that is refused. The number 61 is
  // norvik's ordinal and brisquel an alias that resolve knows; neither is accepted in stored data.
  for (const char* text : {"\"Norvik\"", "\"brisquel\"", "61", "null", "{\"id\":\"norvik\"}", "[\"norvik\"]"}) {
    EXPECT_THROW(TarnAppIdentity::fromJson(*platform::JsonReader::parse(text)), platform::JsonDecodingError) << text;
  }
}

TEST(TarnAppIdentity, CurrentTakesTheFirstNameThatResolves) {
  struct Case {
    const char* what;
    TarnAppInformation information;
    std::optional<TarnAppIdentity> expected;
  };
  // The four names stand in order of precedence: bundle identifier, display name, name, process
  // name. Each row takes away the match of the row before. In the second, the identifier is
  // present but ends in launcher, which resolves to nothing, so the search goes on to Norvik. A
  // missing name is passed over in the same way.
  const Case cases[] = {
      {"bundle identifier", {"com.veyra.strevio", "Norvik", "Wyvel", "upvarn"}, TarnAppIdentity::strevio},
      {"display name", {"com.veyra.tools.launcher", "Norvik", "Wyvel", "upvarn"}, TarnAppIdentity::norvik},
      {"name", {std::nullopt, "Launcher", "Wyvel", "upvarn"}, TarnAppIdentity::wyvel},
      {"process name", {std::nullopt, std::nullopt, std::nullopt, "upvarn"}, TarnAppIdentity::upvarn},
      {"none", {"org.example.tool", "Tool", "Tool", "tool"}, std::nullopt},
  };
  for (const Case& c : cases) {
    int calls = 0;
    auto provider = [&] {
      ++calls;
      return c.information;
    };
    EXPECT_EQ(TarnAppIdentity::current(provider), c.expected) << c.what;
    EXPECT_EQ(TarnAppIdentity::current(provider), c.expected) << c.what;
    // Two calls to current must ask the provider exactly twice: once per call, with no answer kept
    // from the first.
    EXPECT_EQ(calls, 2) << "asked anew on every call";
  }
}

// Uses the real process information, so the test executable must not bear a name that resolves to
// an identity.
TEST(TarnAppIdentity, TheTestProgramIsNoSuiteApplication) {
  EXPECT_EQ(TarnAppIdentity::current(), std::nullopt);
  EXPECT_FALSE(TarnAppInformation::running().processName.empty());
}

}  // namespace
}  // namespace tarn
