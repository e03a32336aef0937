/*
 * Loads release notes from a bundle, a path or memory. Each entry point narrows to the next: the
 * bundle lookup yields a path, the file yields text, and parse does the splitting, decoding,
 * filtering and reversing. Problems end in fewer or no records rather than a JSON decoding or file
 * error reaching the caller.
 */
#include "TarnKit/Utilities/TarnReleaseLogReader.h"

#include <algorithm>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnReleaseLogReader {

std::vector<TarnReleaseLogRecord> parse(std::string_view text, const std::optional<std::string>& forApp) {
  std::vector<TarnReleaseLogRecord> records;
  // The encoding is checked for the whole text, so one invalid byte sequence drops every record,
  // not just its line.
  if (text.empty() || !platform::UnicodeText::isValidUTF8(text)) return records;
  const std::optional<std::string> wanted =
      forApp ? std::optional<std::string>(platform::UnicodeText::lowercased(*forApp)) : std::nullopt;

  std::size_t start = 0;
  // The bound is inclusive, but a final newline only adds an empty line, which is skipped. Without
  // one, end becomes text.size() and start passes it, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;

    const auto value = platform::JsonReader::parse(line);
    if (!value) continue;
    try {
      TarnReleaseLogRecord record = TarnReleaseLogRecord::fromJson(*value);
      // A record without an app key has an empty app, so a filter for a named application leaves
      // it out.
      if (wanted && platform::UnicodeText::lowercased(record.app) != *wanted) continue;
      records.push_back(std::move(record));
    } catch (const platform::JsonDecodingError&) {
      // A line with a key of the wrong type is skipped; the others still count.
    }
  }
  std::reverse(records.begin(), records.end());
  return records;
}

std::vector<TarnReleaseLogRecord> load(const std::string& path, const std::optional<std::string>& forApp) {
  std::string text;
  try {
    text = platform::FileIO::readFile(path);
  } catch (const platform::FileError&) {
    return {};  // No release notes is a normal state of an installation.
  }
  return parse(text, forApp);
}

std::vector<TarnReleaseLogRecord> loadBundled(const std::optional<std::string>& forApp,
                                              const platform::Bundle& bundle) {
  const auto path = bundle.pathForResource("release-log", "jsonl");
  if (!path) return {};
  return load(*path, forApp);
}

}  // namespace tarn::TarnReleaseLogReader
