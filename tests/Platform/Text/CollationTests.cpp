// File-browser name order: numbers by value, case and the process locale not splitting names apart.
#include "Platform/Text/Collation.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Collation, OrdersNamesWithNumbersByValue) {
  const struct {
    std::string a;
    std::string b;
    int sign;
  } rows[] = {
      {"ep2.mp4", "ep10.mkv", -1},
      {"ep10.mkv", "ep2.mp4", 1},
      {"Track 9", "Track 10", -1},
      {"a", "B", -1},
      {"B", "a", 1},
      {"ep02", "ep2", -1},  // equal to the collator: settled by the bytes
      {"same", "same", 0},
      {"émile", "zoe", -1},
      {"Ilk", "ılık", -1},
  };
  for (const auto& row : rows) {
    const int result = Collation::localizedStandardCompare(row.a, row.b);
    EXPECT_EQ((result > 0) - (result < 0), row.sign) << row.a << " vs " << row.b;
  }
}

TEST(Collation, SortsAFolderListingLikeAFileBrowser) {
  std::vector<std::string> names{"ep10.mkv", "Ep1.mp4", "ep2.mp4", "ep100.avi", "extras"};
  std::stable_sort(names.begin(), names.end(), Collation::localizedStandardLess);
  EXPECT_EQ(names, (std::vector<std::string>{"Ep1.mp4", "ep2.mp4", "ep10.mkv", "ep100.avi", "extras"}));
}

TEST(Collation, FallsBackToBytesForIllFormedText) {
  EXPECT_NE(Collation::localizedStandardCompare("a\xff", "a\xfe"), 0);
  EXPECT_EQ(Collation::localizedStandardCompare("a\xff", "a\xff"), 0);
}

}  // namespace
}  // namespace platform
