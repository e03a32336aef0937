#pragma once
// Reads release notes kept as JSON Lines ("release-log.jsonl"), oldest line first, and returns them
// newest first. Tolerant: unreadable lines are skipped, and a missing file gives no records.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Utilities/TarnReleaseLogRecord.h"

namespace platform {
class Bundle;
}

namespace tarn::TarnReleaseLogReader {

// The records of the file, last line first; only those of the application when one is named
// (compared lower-cased). Never fails.
std::vector<TarnReleaseLogRecord> load(const std::string& path,
                                       const std::optional<std::string>& forApp = std::nullopt);

// The same for the resource "release-log.jsonl" of the bundle; empty when it has none.
std::vector<TarnReleaseLogRecord> loadBundled(const std::optional<std::string>& forApp, const platform::Bundle& bundle);

// The records of JSON Lines text already in memory, by the rules of load().
std::vector<TarnReleaseLogRecord> parse(std::string_view text, const std::optional<std::string>& forApp = std::nullopt);

}  // namespace tarn::TarnReleaseLogReader
