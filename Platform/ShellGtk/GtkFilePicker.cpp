/*
 * Turns GTK's asynchronous file chooser into a blocking call. The response handler writes into an
 * Answer on the stack while a nested main loop turns until it is filled, and only then are the
 * paths read from the chooser. Other work served by that loop can run before chooseFiles returns,
 * so callers must expect their state to have changed.
 */
#include "Platform/ShellGtk/GtkFilePicker.h"

#include <gtk/gtk.h>

#include <chrono>
#include <memory>

#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkSignal.h"

namespace platform::shell::gtk {

namespace {

struct Answer {
  bool answered = false;
  int response = GTK_RESPONSE_CANCEL;
};

}  // namespace

bool GtkFilePicker::isAvailable() { return GtkMainLoop::initialize() && gdk_display_get_default() != nullptr; }

std::optional<std::vector<std::string>> GtkFilePicker::chooseFiles(const Options& options) {
  // Gives the same result as a cancel; a caller that must tell them apart asks isAvailable first.
  if (!isAvailable()) return std::nullopt;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(options.title.c_str(), nullptr,
                                                              GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.allowsMultipleSelection);
  if (!options.mimeTypes.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, options.filterName.c_str());
    for (const std::string& type : options.mimeTypes) gtk_file_filter_add_mime_type(filter, type.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
  }
  Answer answer;
  g_signal_connect(chooser, "response", callback([](GtkNativeDialog*, int response, gpointer data) {
                     auto& answer = *static_cast<Answer*>(data);
                     answer.response = response;
                     answer.answered = true;
                   }),
                   &answer);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  // A person takes their time: no deadline but their answer.
  while (!answer.answered) GtkMainLoop::runUntil([&] { return answer.answered; }, std::chrono::hours(1));
  std::optional<std::vector<std::string>> chosen;
  if (answer.response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
    for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
      GFile* file = static_cast<GFile*>(g_list_model_get_item(files, i));
      // A file without a local path yields null and is skipped, so an accepted answer may hold
      // fewer paths than were picked, or none.
      if (char* path = g_file_get_path(file)) {
        chosen->push_back(path);
        g_free(path);
      }
      g_object_unref(file);
    }
    g_object_unref(files);
  }
  // The handler points at the local answer, so it is disconnected before that goes out of scope.
  g_signal_handlers_disconnect_by_data(chooser, &answer);
  // Destroying a native dialog does not release the caller's reference, so the unref below is
  // needed as well.
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
  g_object_unref(chooser);
  return chosen;
}

}  // namespace platform::shell::gtk
