#pragma once
// The privacy permissions the suite's applications ask about, with the settings pane anchor of each.
#include <array>
#include <optional>
#include <string_view>

#include "Platform/Url/Url.h"

namespace tarn {

enum class TarnSystemPermissionKind {
  accessibility,
  screenRecording,
  systemAudio,
  fullDiskAccess,
  filesAndFolders,
  automation,
  camera,
  microphone,
  localNetwork,
};

namespace TarnSystemPermissionKinds {

inline constexpr std::array<TarnSystemPermissionKind, 9> allCases = {
    TarnSystemPermissionKind::accessibility,   TarnSystemPermissionKind::screenRecording,
    TarnSystemPermissionKind::systemAudio,     TarnSystemPermissionKind::fullDiskAccess,
    TarnSystemPermissionKind::filesAndFolders, TarnSystemPermissionKind::automation,
    TarnSystemPermissionKind::camera,          TarnSystemPermissionKind::microphone,
    TarnSystemPermissionKind::localNetwork,
};

// The case name; also the kind's id.
std::string_view rawValue(TarnSystemPermissionKind kind);
inline std::string_view id(TarnSystemPermissionKind kind) { return rawValue(kind); }
std::optional<TarnSystemPermissionKind> fromRawValue(std::string_view rawValue);
std::string_view settingsAnchor(TarnSystemPermissionKind kind);
// "x-apple.systempreferences:com.apple.preference.security?<anchor>"
std::optional<platform::Url> settingsURL(TarnSystemPermissionKind kind);

}  // namespace TarnSystemPermissionKinds
}  // namespace tarn
