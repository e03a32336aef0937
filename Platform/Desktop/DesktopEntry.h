#pragma once
// Desktop entries (the XDG files that name an application and the program it runs), as this system
// writes and reads them.
#include <optional>
#include <string>

namespace platform::DesktopEntry {

// An application entry whose Exec runs the executable path as one argument, followed by the files to
// open when takesFiles. nullopt when a text cannot be written into an entry: control characters,
// ill-formed UTF-8, or a "%" in the path (it would have to be written "%%", which GIO does not undo
// before it looks for the program).
std::optional<std::string> text(const std::string& name, const std::string& executablePath, bool takesFiles);
// Letters, digits, ".", "-" and "_", not starting with "." or "-": what can name an entry file.
bool isUsableIdentifier(const std::string& identifier);
// The entry file reads as a desktop entry with Hidden=true (a removed entry, in autostart).
bool isHidden(const std::string& path);

}  // namespace platform::DesktopEntry
