/*
 * Pins the exact set of lower-case extensions offered for remuxing, so adding or removing one must
 * be matched here.
 */
#include "StrevioCore/Engine/RemuxCandidateExtensions.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

TEST(RemuxCandidateExtensions, TheTwentyEightContainersThePlayerDoesNotOpen) {
  const auto& set = remuxCandidateExtensions();
  EXPECT_EQ(
      set, (std::set<std::string, std::less<>>{
               "mkv",  "webm", "avi",  "flv", "f4v", "wmv", "m2ts", "mts", "mpg",  "mpeg", "mpe", "vob", "ogv", "asf",
               "divx", "rm",   "rmvb", "mxf", "m2v", "dv",  "ogg",  "oga", "opus", "wma",  "mka", "dts", "ape", "wv"}));
  EXPECT_EQ(set.size(), 28u);
  EXPECT_FALSE(set.count("ts"));
  // Lookup is case-sensitive, so callers must lower-case an extension first.
  EXPECT_FALSE(set.count("MKV"));
  // Equal addresses show that repeated calls share one set.
  EXPECT_EQ(&set, &remuxCandidateExtensions());
}

}  // namespace
}  // namespace strevio
