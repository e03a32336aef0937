/*
 * Finds the preferred languages, as hyphenated tags in order, from an installed source or else
 * from environment variables. An installed source decides alone, even when its list is empty.
 * Otherwise the LANGUAGE entries come first and at most one locale variable is appended, with
 * duplicates kept.
 */
#include "Platform/Defaults/PreferredLanguages.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform::PreferredLanguages {
namespace {

// "de_DE.UTF-8@euro" -> "de-DE"; nullopt for "C", "POSIX" and empty entries.
std::optional<std::string> languageTag(std::string_view entry) {
  const std::size_t cut = entry.find_first_of(".@");
  if (cut != std::string_view::npos) entry = entry.substr(0, cut);
  if (entry.empty() || entry == "C" || entry == "POSIX") return std::nullopt;
  std::string tag(entry);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

std::mutex& sourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<std::vector<std::string>()>& installedSource() {
  static std::function<std::vector<std::string>()> source;
  return source;
}

}  // namespace

std::vector<std::string> fromEnvironment(const EnvironmentLookup& lookup) {
  std::vector<std::string> tags;
  if (auto list = lookup("LANGUAGE")) {
    std::string_view rest = *list;
    while (true) {
      const std::size_t colon = rest.find(':');
      // "de_AT::en" gives de-AT and en, since the empty middle entry yields no tag. For the last
      // entry colon is npos, and substr then takes all that remains.
      if (auto tag = languageTag(rest.substr(0, colon))) tags.push_back(std::move(*tag));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = lookup(name);
    if (!value || value->empty()) continue;
    if (auto tag = languageTag(*value)) tags.push_back(std::move(*tag));
    // The first non-empty variable ends the search even if it gave no tag: with LC_ALL=C, a LANG
    // of de_DE is not read.
    break;
  }
  return tags;
}

std::vector<std::string> system() {
  std::function<std::vector<std::string>()> source;
  {
    std::lock_guard lock(sourceMutex());
    // Calling a copy after the lock is released lets a source call replaceSource() itself without
    // deadlock.
    source = installedSource();
  }
  if (source) return source();
  return fromEnvironment([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

void replaceSource(std::function<std::vector<std::string>()> source) {
  std::lock_guard lock(sourceMutex());
  installedSource() = std::move(source);
}

}  // namespace platform::PreferredLanguages
