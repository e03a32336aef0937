#pragma once
// The kinds of folders the privacy system guards.
#include <optional>
#include <string_view>

namespace tarn {

enum class TarnProtectedFolderCategory {
  desktop,
  documents,
  downloads,
  removableVolume,
  networkVolume,
  libraryAppData,
  photosLibrary,
  mediaLibrary,
};

namespace TarnProtectedFolderCategories {
// The case name.
std::string_view rawValue(TarnProtectedFolderCategory category);
std::optional<TarnProtectedFolderCategory> fromRawValue(std::string_view rawValue);
}  // namespace TarnProtectedFolderCategories

}  // namespace tarn
