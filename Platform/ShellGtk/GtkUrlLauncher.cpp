/*
 * Checks an address against a short list of schemes and, if it passes and GTK can start, gives it
 * to GTK's URI launcher without waiting for the outcome.
 */
#include "Platform/ShellGtk/GtkUrlLauncher.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

#include "Platform/ShellGtk/GtkMainLoop.h"

namespace platform::shell::gtk {

bool GtkUrlLauncher::accepts(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  // Schemes ignore case, so "HTTPS:" passes as https; the unsigned char parameter keeps tolower
  // defined for bytes above 0x7F.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // No control characters or spaces: the address goes to another program whole.
  const bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
  return clean && (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file");
}

bool GtkUrlLauncher::open(const std::string& url) {
  if (!accepts(url) || !GtkMainLoop::initialize()) return false;
  gtk_show_uri(nullptr, url.c_str(), GDK_CURRENT_TIME);
  return true;
}

}  // namespace platform::shell::gtk
