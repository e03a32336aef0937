#pragma once
// The one way the project folds the hashes of a value's parts into one hash (the boost
// hash_combine step with the 64-bit golden-ratio constant). Equal parts in the same order give equal
// hashes; the order of the parts matters.
#include <cstddef>

namespace platform {

inline void hashCombine(std::size_t& seed, std::size_t value) noexcept {
  seed ^= value + static_cast<std::size_t>(0x9e3779b97f4a7c15ULL) + (seed << 6) + (seed >> 2);
}

}  // namespace platform
