#pragma once
// The container extensions the platform player does not open, which play through a lossless remux or
// the live stream bridge. Defined once here; the playback controller exposes this same set.
#include <functional>
#include <set>
#include <string>

namespace strevio {

// 28 lower-case extensions ("mkv", "webm", "avi", ...); "ts" is not one of them. Built once on first
// use, read-only afterwards.
const std::set<std::string, std::less<>>& remuxCandidateExtensions();

}  // namespace strevio
