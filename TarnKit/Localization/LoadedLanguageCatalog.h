#pragma once
// The merged translations of one language: exact texts by key or English text, and compiled
// templates filed by the first two or three characters of their first literal (else the last two or
// three of their last literal), the most specific template first. Immutable once built.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Localization/CompiledTemplate.h"

namespace tarn {

class LoadedLanguageCatalog {
 public:
  using TextMap = std::map<std::string, std::string>;
  using TemplateIndex = std::map<std::string, std::vector<CompiledTemplate>>;

  LoadedLanguageCatalog() = default;
  // Empty translations are dropped; templates that do not compile or cannot be filed are dropped.
  LoadedLanguageCatalog(const TextMap& strings, const TextMap& templates);

  // The one shared catalog without any entry.
  static const std::shared_ptr<const LoadedLanguageCatalog>& empty();

  // strings[key], then strings[en], then (for texts of at least 3 characters) the templates filed
  // under en's first 3, first 2, last 3 and last 2 characters, in that order.
  std::optional<std::string> lookup(std::optional<std::string_view> key, std::string_view en) const;

  bool isEmpty() const { return strings_.empty() && byPrefix_.empty() && bySuffix_.empty(); }
  const TextMap& strings() const { return strings_; }
  const TemplateIndex& byPrefix() const { return byPrefix_; }
  const TemplateIndex& bySuffix() const { return bySuffix_; }

 private:
  TextMap strings_;
  TemplateIndex byPrefix_;
  TemplateIndex bySuffix_;
};

}  // namespace tarn
