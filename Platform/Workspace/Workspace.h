#pragma once
// The desktop's file browser and default applications, reached through the desktop's opener
// (xdg-open). Without a graphical session nothing is started. The opener gets /dev/null as its
// standard streams and no other descriptor of this process.
#include <string>

namespace platform::Workspace {

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool hasGraphicalSession();

// Opens an absolute path or a URL with the desktop's opener and returns at once; the opener is reaped
// in the background. False without a graphical session, for a target that starts with "-" (it would
// be read as an option), or when the opener cannot be started.
bool open(const std::string& target);

}  // namespace platform::Workspace
