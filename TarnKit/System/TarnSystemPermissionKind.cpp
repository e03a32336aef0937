/*
 * Links each permission kind to its stored name and settings anchor through one table indexed by
 * the enumerator's numeric value. The reverse lookup walks the kinds and compares the same table's
 * names, so both directions share one source.
 */
#include "TarnKit/System/TarnSystemPermissionKind.h"

#include <string>

namespace tarn::TarnSystemPermissionKinds {
namespace {

struct Entry {
  std::string_view rawValue;
  std::string_view anchor;
};

// Rows must follow the enum's declaration order, because entry() turns the kind straight into an
// index: camera has the value 6 and so reads row 6, Privacy_Camera.
constexpr std::array<Entry, 9> entries = {{
    {"accessibility", "Privacy_Accessibility"},
    {"screenRecording", "Privacy_ScreenCapture"},
    {"systemAudio", "Privacy_AudioCapture"},
    {"fullDiskAccess", "Privacy_AllFiles"},
    {"filesAndFolders", "Privacy_FilesAndFolders"},
    {"automation", "Privacy_Automation"},
    {"camera", "Privacy_Camera"},
    {"microphone", "Privacy_Microphone"},
    {"localNetwork", "Privacy_LocalNetwork"},
}};

const Entry& entry(TarnSystemPermissionKind kind) { return entries[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view rawValue(TarnSystemPermissionKind kind) { return entry(kind).rawValue; }

std::optional<TarnSystemPermissionKind> fromRawValue(std::string_view text) {
  for (TarnSystemPermissionKind kind : allCases) {
    if (rawValue(kind) == text) return kind;
  }
  return std::nullopt;
}

std::string_view settingsAnchor(TarnSystemPermissionKind kind) { return entry(kind).anchor; }

std::optional<platform::Url> settingsURL(TarnSystemPermissionKind kind) {
  return platform::Url::parse("x-apple.systempreferences:com.apple.preference.security?" +
                              std::string(settingsAnchor(kind)));
}

}  // namespace tarn::TarnSystemPermissionKinds
