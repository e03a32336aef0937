/*
 * Builds the lookup tables of one language and answers from them. The constructor files each
 * usable template under exactly one short key, so lookup() tries only the templates in a few
 * buckets instead of all of them. Exact texts win over templates, and within a bucket the heaviest
 * template is tried first. One Subject serves all attempts of a lookup, which shares its cached
 * boundaries.
 */
#include "TarnKit/Localization/LoadedLanguageCatalog.h"

#include <algorithm>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Localization/TarnLocalizationText.h"

namespace tarn {
namespace {

void sortBySpecificity(LoadedLanguageCatalog::TemplateIndex& index) {
  for (auto& [bucket, list] : index) {
    // A stable sort keeps templates of equal weight in the source order of the input map, so the
    // winner does not vary between runs.
    std::stable_sort(list.begin(), list.end(), [](const CompiledTemplate& a, const CompiledTemplate& b) {
      return a.literalWeight() > b.literalWeight();
    });
  }
}

std::optional<std::string> firstApplying(const LoadedLanguageCatalog::TemplateIndex& index, const std::string& bucket,
                                         const CompiledTemplate::Subject& subject) {
  auto it = index.find(bucket);
  if (it == index.end()) return std::nullopt;
  for (const CompiledTemplate& compiled : it->second) {
    if (auto text = compiled.apply(subject)) return text;
  }
  return std::nullopt;
}

}  // namespace

LoadedLanguageCatalog::LoadedLanguageCatalog(const TextMap& strings, const TextMap& templates) {
  for (const auto& [key, value] : strings) {
    // Keys that differ only in normalisation fall together here, and the later one in map order
    // wins.
    if (!value.empty()) strings_.insert_or_assign(TarnLocalizationText::canonical(key), value);
  }
  for (const auto& [source, target] : templates) {
    if (target.empty()) continue;
    auto compiled = CompiledTemplate::compile(source, target);
    if (!compiled) continue;
    const std::string& first = compiled->sourceLiterals().front();
    const std::string& last = compiled->sourceLiterals().back();
    // "Copy {0}" is filed under "Cop" and "A {0}" under "A ". "{0} files" has an empty first
    // literal and goes to the suffix index under "les". With fewer than two characters at both
    // ends a template has no usable key.
    if (compiled->firstLiteralLength() >= 2) {
      // The key is built from a reference into compiled before push_back moves the template out.
      byPrefix_[platform::UnicodeText::graphemePrefix(first, 3)].push_back(std::move(*compiled));
    } else if (compiled->lastLiteralLength() >= 2) {
      bySuffix_[platform::UnicodeText::graphemeSuffix(last, 3)].push_back(std::move(*compiled));
    }
  }
  sortBySpecificity(byPrefix_);
  sortBySpecificity(bySuffix_);
}

const std::shared_ptr<const LoadedLanguageCatalog>& LoadedLanguageCatalog::empty() {
  static const std::shared_ptr<const LoadedLanguageCatalog> catalog = std::make_shared<LoadedLanguageCatalog>();
  return catalog;
}

std::optional<std::string> LoadedLanguageCatalog::lookup(std::optional<std::string_view> key,
                                                         std::string_view en) const {
  if (!strings_.empty()) {
    if (key) {
      if (auto it = strings_.find(TarnLocalizationText::canonical(*key)); it != strings_.end()) return it->second;
    }
  }
  const CompiledTemplate::Subject subject(en);
  if (auto it = strings_.find(subject.text()); it != strings_.end()) return it->second;
  if (byPrefix_.empty() && bySuffix_.empty()) return std::nullopt;

  const std::string& text = subject.text();
  // A fitting text holds at least two literal characters and one non-empty capture, so nothing
  // shorter than three can match.
  if (platform::UnicodeText::graphemeCount(text) < 3) return std::nullopt;
  if (!byPrefix_.empty()) {
    const std::string prefix3 = platform::UnicodeText::graphemePrefix(text, 3);
    if (auto found = firstApplying(byPrefix_, prefix3, subject)) return found;
    // Literals of exactly two characters are filed under a two-character key, so "Copying" needs
    // both "Cop" and "Co". A hit under the longer key wins even over a heavier template under the
    // shorter.
    if (auto found = firstApplying(byPrefix_, platform::UnicodeText::graphemePrefix(prefix3, 2), subject)) {
      return found;
    }
  }
  if (!bySuffix_.empty()) {
    const std::string suffix3 = platform::UnicodeText::graphemeSuffix(text, 3);
    if (auto found = firstApplying(bySuffix_, suffix3, subject)) return found;
    if (auto found = firstApplying(bySuffix_, platform::UnicodeText::graphemeSuffix(suffix3, 2), subject)) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace tarn
