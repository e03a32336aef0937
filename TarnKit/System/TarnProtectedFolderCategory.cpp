/*
 * Turns folder categories into their text names and back through one table, searched from the
 * start for the way back.
 */
#include "TarnKit/System/TarnProtectedFolderCategory.h"

#include <array>

namespace tarn::TarnProtectedFolderCategories {
namespace {

// Indexed by the enum's numeric value, so the order must follow the enum: networkVolume is 4 and
// finds its text in names[4].
constexpr std::array<std::string_view, 8> names = {
    "desktop",       "documents",      "downloads",     "removableVolume",
    "networkVolume", "libraryAppData", "photosLibrary", "mediaLibrary",
};

}  // namespace

std::string_view rawValue(TarnProtectedFolderCategory category) { return names[static_cast<std::size_t>(category)]; }

std::optional<TarnProtectedFolderCategory> fromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<TarnProtectedFolderCategory>(i);
  }
  return std::nullopt;
}

}  // namespace tarn::TarnProtectedFolderCategories
