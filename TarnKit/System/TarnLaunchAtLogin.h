#pragma once
// The application's own login item: an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop that runs the running executable. The identifier is
// the main bundle's, else the executable's file name.
#include <optional>
#include <string>

namespace tarn::TarnLaunchAtLogin {

// The entry exists and is not marked Hidden=true.
bool isEnabled();
// Writes or removes the entry; false when that failed (no entry can be named or written).
bool setEnabled(bool enabled);
// nullopt when the identifier cannot name an entry file.
std::optional<std::string> autostartEntryPath();

}  // namespace tarn::TarnLaunchAtLogin
