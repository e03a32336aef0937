#pragma once
// Ordering of names as a file browser lists them: ICU collation in the root locale (never the process
// locale) at secondary strength, so case does not split names apart, with digit runs compared by their
// numeric value ("ep2" before "ep10").
#include <string_view>

namespace platform::Collation {

// Negative, zero or positive as a sorts before, with or after b. Ill-formed UTF-8 compares by its bytes.
int localizedStandardCompare(std::string_view a, std::string_view b);
inline bool localizedStandardLess(std::string_view a, std::string_view b) { return localizedStandardCompare(a, b) < 0; }

}  // namespace platform::Collation
