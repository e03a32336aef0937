/*
 * Hands both picker calls to the GTK chooser with fixed labels and four image types, and passes
 * its answers back unchanged, an empty optional included.
 */
#include "bench/showcase/GtkFeedbackFilePicker.h"

#include "Platform/ShellGtk/GtkFilePicker.h"

namespace showcase {

using platform::shell::gtk::GtkFilePicker;

bool GtkFeedbackFilePicker::isAvailable() const { return GtkFilePicker::isAvailable(); }

std::optional<std::vector<std::string>> GtkFeedbackFilePicker::chooseImages() {
  return GtkFilePicker::chooseFiles(
      {"Choose Image…", "Images", {"image/png", "image/jpeg", "image/webp", "image/gif"}, true});
}

}  // namespace showcase
