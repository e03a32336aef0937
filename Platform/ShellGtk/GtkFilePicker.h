#pragma once
// The desktop's file chooser for opening files: GTK's native chooser, which is the desktop portal's under a
// sandbox and GTK's own dialog elsewhere. Shown modally: the GLib loop is served until the person answers.
#include <optional>
#include <string>
#include <vector>

namespace platform::shell::gtk {

class GtkFilePicker {
 public:
  struct Options {
    std::string title;
    // The filter's name and MIME types ("image/png"); no types: every file.
    std::string filterName;
    std::vector<std::string> mimeTypes;
    bool allowsMultipleSelection = false;
  };
  // Whether a chooser can be shown (a display is open).
  static bool isAvailable();
  // The chosen files' paths in the chooser's order; nothing when the person cancels or closes it.
  static std::optional<std::vector<std::string>> chooseFiles(const Options& options);
};

}  // namespace platform::shell::gtk
