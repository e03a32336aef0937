/*
 * Checks the mode value type on its own, without any view: its raw strings and JSON form, its
 * titles and symbols, its ordering predicates, and how next and clamped move between modes. Most
 * checks are tables whose rows pair an input with the expected result.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TarnKit/Design/TarnExperienceMode.h"

namespace tarn {
namespace {

using M = TarnExperienceMode;

TEST(TarnExperienceModeTests, VocabularyAndCoding) {
  struct Row {
    M mode;
    const char *raw, *en, *tr, *symbol;
  };
  const Row rows[] = {{M::easy, "easy", "Easy", "Kolay", "leaf.fill"},
                      {M::pro, "pro", "Pro", "Pro", "sparkles"},
                      {M::ultra, "ultra", "Ultra", "Ultra", "flame.fill"}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.mode.rawValue(), row.raw);
    EXPECT_EQ(row.mode.id(), row.raw);
    EXPECT_EQ(row.mode.titleEN(), row.en);
    EXPECT_EQ(row.mode.titleTR(), row.tr);
    EXPECT_EQ(row.mode.symbolName(), row.symbol);
    EXPECT_EQ(M::fromRawValue(row.raw), row.mode);
    EXPECT_EQ(M::fromJson(row.mode.toJson()), row.mode);
  }
  // Raw values match by exact case, so a displayed title such as "Easy" is not accepted in place
  // of "easy", and an empty string names no mode.
  EXPECT_FALSE(M::fromRawValue("Easy"));
  EXPECT_FALSE(M::fromRawValue("PRO"));
  EXPECT_FALSE(M::fromRawValue(""));
  EXPECT_EQ(M::fromJson(nlohmann::json::parse("\"pro\"")), M(M::pro));
  EXPECT_FALSE(M::fromJson(nlohmann::json::parse("\"Ultra\"")));
  // A JSON value of another type yields nothing; it is not converted to a mode.
  EXPECT_FALSE(M::fromJson(nlohmann::json::parse("1")));
  EXPECT_EQ(M(M::ultra).toJson().dump(), "\"ultra\"");
  EXPECT_EQ(M::allCases()[2], M::ultra);
  EXPECT_EQ(M::twoTier(), (std::vector<M>{M::easy, M::pro}));
  EXPECT_EQ(M::threeTier(), (std::vector<M>{M::easy, M::pro, M::ultra}));
}

TEST(TarnExperienceModeTests, Predicates) {
  EXPECT_TRUE(M(M::easy).isEasy());
  EXPECT_FALSE(M(M::easy).isAtLeastPro());
  EXPECT_TRUE(M(M::pro).isAtLeastPro());
  EXPECT_FALSE(M(M::pro).isUltra());
  EXPECT_TRUE(M(M::ultra).isAtLeastPro());
  EXPECT_TRUE(M(M::ultra).isUltra());
  EXPECT_FALSE(M(M::ultra).isEasy());
}

TEST(TarnExperienceModeTests, TitlesFollowTheLanguage) {
  EXPECT_EQ(M(M::easy).title(TarnLanguage::tr), "Kolay");
  EXPECT_EQ(M(M::ultra).title(TarnLanguage::tr), "Ultra");
  EXPECT_EQ(M(M::easy).title(TarnLanguage::en), "Easy");
}

TEST(TarnExperienceModeTests, Stepping) {
  struct Row {
    M from;
    std::vector<M> modes;
    M expected;
  };
  // Stepping takes the following entry and wraps at the end. A mode missing from the list goes to
  // the first entry, as ultra does in easy, pro. An empty list behaves like easy, pro, and a
  // single entry leads back to itself.
  const Row rows[] = {
      {M::ultra, M::twoTier(), M::easy}, {M::easy, M::twoTier(), M::pro}, {M::pro, M::twoTier(), M::easy},
      {M::ultra, M::threeTier(), M::easy}, {M::pro, M::threeTier(), M::ultra}, {M::pro, {}, M::easy},
      {M::easy, {}, M::pro}, {M::pro, {M::pro}, M::pro}, {M::ultra, {M::pro, M::ultra, M::pro}, M::pro},
  };
  for (const Row& row : rows) EXPECT_EQ(row.from.next(row.modes), row.expected) << row.from.rawValue();
}

TEST(TarnExperienceModeTests, Clamping) {
  struct Row {
    M from;
    std::vector<M> allowed;
    M expected;
  };
  // An allowed mode stays as it is, and ultra becomes pro when pro is offered. Easy against
  // {ultra, pro} takes ultra, the first entry, although pro is nearer. An empty list gives easy
  // even from pro, unlike in next, where it stands for two modes.
  const Row rows[] = {
      {M::ultra, M::twoTier(), M::pro}, {M::ultra, {M::easy}, M::easy}, {M::pro, {M::ultra}, M::ultra},
      {M::easy, {}, M::easy},           {M::pro, {}, M::easy},          {M::ultra, {}, M::easy},
      {M::pro, M::twoTier(), M::pro},   {M::easy, {M::ultra, M::pro}, M::ultra},
  };
  for (const Row& row : rows) EXPECT_EQ(row.from.clamped(row.allowed), row.expected) << row.from.rawValue();
}

}  // namespace
}  // namespace tarn
