#pragma once
// Opens a web or file address in the program the desktop chooses for it (through GTK, so the desktop portal under
// a sandbox). Only http, https, mailto and file addresses are handed over: an address of another scheme could
// start any program registered for it.
#include <string>

namespace platform::shell::gtk {

class GtkUrlLauncher {
 public:
  // Whether the address is one the launcher hands over.
  static bool accepts(const std::string& url);
  // False when the address is refused or no display is open; the desktop's own failure arrives later, if at all.
  static bool open(const std::string& url);
};

}  // namespace platform::shell::gtk
