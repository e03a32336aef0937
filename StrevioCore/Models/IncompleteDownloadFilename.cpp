/*
 * Finds out whether a file name carries a download wrapper extension and which extension lies
 * beneath it. unwrap() first looks up the extension the URL reports, then falls back to comparing
 * the end of the name with each wrapper.
 */
#include "StrevioCore/Models/IncompleteDownloadFilename.h"

#include <string_view>

#include "Platform/Files/FilePaths.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio::IncompleteDownloadFilename {
namespace {

std::optional<std::string> presentUnlessEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

const std::set<std::string, std::less<>>& wrapperExtensions() {
  static const std::set<std::string, std::less<>> extensions{
      "part",       "!qb",     "!ut", "!bt", "crdownload",  "download",
      "incomplete", "partial", "bc!", "tmp", "downloading", "opdownload",
  };
  return extensions;
}

UnwrappedFilename unwrap(const platform::Url& url) {
  const std::string name = url.lastPathComponent();
  const std::string ext = platform::UnicodeText::lowercased(url.pathExtension());
  // Without an extension the suffix scan is not reached and the result is all defaults.
  if (ext.empty()) return {};

  const auto& wrappers = wrapperExtensions();
  if (wrappers.count(ext)) {
    return {true, ext,
            presentUnlessEmpty(platform::UnicodeText::lowercased(url.deletingPathExtension().pathExtension()))};
  }

  // For names whose extension is read differently from their last dotted suffix.
  for (const std::string& wrapper : wrappers) {
    const std::string suffix = "." + wrapper;
    // The name must be longer than the suffix, so a bare ".part" is not unwrapped. No wrapper
    // contains a dot, so at most one suffix can match and the set's order does not matter.
    // "film.mkv.part" loses five characters, which leaves "film.mkv" and the extension "mkv".
    if (name.size() > suffix.size() && platform::AsciiText::endsWithIgnoringCase(name, suffix)) {
      const std::string remainder = name.substr(0, name.size() - suffix.size());
      return {true, wrapper,
              presentUnlessEmpty(platform::UnicodeText::lowercased(platform::FilePaths::extension(remainder)))};
    }
  }
  return {false, std::nullopt, ext};
}

}  // namespace strevio::IncompleteDownloadFilename
