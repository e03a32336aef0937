/*
 * Decides whether a row stays in the list for a chosen category and search text: the flag test
 * comes first, and only a row that passes it has its texts lowercased and searched.
 */
#include "TarnKit/UI/TarnUnifiedModelRowItem.h"

#include "Platform/Text/UnicodeText.h"

namespace tarn {

namespace {

bool passesGate(const TarnUnifiedModelRowItem& row, TarnAIModelFilterCategory category) {
  switch (category.value()) {
    case TarnAIModelFilterCategory::all:
      return true;
    case TarnAIModelFilterCategory::veyra:
      return row.isVeyraManaged;
    case TarnAIModelFilterCategory::cloud:
      return !row.isLocal;
    case TarnAIModelFilterCategory::local:
      return row.isLocal;
    case TarnAIModelFilterCategory::installed:
      return row.isInstalledLocally;
    case TarnAIModelFilterCategory::reasoning:
      return row.supportsReasoning;
    case TarnAIModelFilterCategory::vision:
      return row.supportsVision;
  }
  // Reached only by a value outside the cases above, which then admits no row.
  return false;
}

// The needle must arrive lowercased, as only the haystack is folded here.
bool contains(std::string_view haystack, const std::string& loweredNeedle) {
  return platform::UnicodeText::lowercased(haystack).find(loweredNeedle) != std::string::npos;
}

}  // namespace

bool TarnUnifiedModelRowItem::matches(TarnAIModelFilterCategory category, std::string_view query) const {
  if (!passesGate(*this, category)) return false;
  const std::string needle =
      platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(query));
  // A query of blanks alone also ends here, since it was trimmed first.
  if (needle.empty()) return true;
  if (contains(displayName, needle) || contains(apiModelId, needle) || contains(vendor, needle) ||
      contains(providerId, needle) || contains(summaryText, needle)) {
    return true;
  }
  // Tags are searched one by one, so a query cannot match across two of them.
  for (const std::string& tag : tags) {
    if (contains(tag, needle)) return true;
  }
  return false;
}

}  // namespace tarn
