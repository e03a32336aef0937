/*
 * Pins the exact arithmetic of hashCombine and its dependence on seed and order, folding each list
 * of parts into a running seed.
 */
#include "Platform/Foundation/HashCombine.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

namespace platform {
namespace {

std::size_t folded(std::size_t seed, std::initializer_list<std::size_t> parts) {
  for (std::size_t part : parts) hashCombine(seed, part);
  return seed;
}

TEST(HashCombineTests, FoldsPartsInOrder) {
  // The step itself, so stored or compared hashes keep their values.
  EXPECT_EQ(folded(0, {0}), static_cast<std::size_t>(0x9e3779b97f4a7c15ULL));
  // The shifts act on the old seed: 1 << 6 adds 64 and 1 >> 2 adds 0.
  EXPECT_EQ(folded(1, {2}), static_cast<std::size_t>(1 ^ (2 + 0x9e3779b97f4a7c15ULL + (1 << 6) + (1 >> 2))));
  EXPECT_EQ(folded(7, {1, 2, 3}), folded(7, {1, 2, 3}));
  EXPECT_NE(folded(7, {1, 2, 3}), folded(7, {3, 2, 1}));
  EXPECT_NE(folded(7, {1, 2}), folded(8, {1, 2}));
}

}  // namespace
}  // namespace platform
