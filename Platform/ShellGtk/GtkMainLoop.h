#pragma once
// GTK's side of the process: opens the display and serves the main queue (and the shell model's queues, when
// given) from the GLib main loop, so work posted from other threads, store publications and timers run while
// windows are open. After work ran, every hosting widget builds its tree again (the view models may have changed).
#include <chrono>
#include <functional>

namespace platform::shell {
class MainQueue;
}

namespace platform::shell::gtk {

class GtkViewWidget;

class GtkMainLoop {
 public:
  // Initialises GTK on the display named by the environment (DISPLAY, WAYLAND_DISPLAY) once per process and starts
  // serving the main queue. False when no display can be opened (then nothing of GTK may be used).
  static bool initialize();
  // Also drains the shell model's queue at each turn, until removed.
  static void attach(MainQueue& queue);
  static void detach(MainQueue& queue);

  // Runs the GLib loop until quit() is called.
  static void run();
  static void quit();
  // Runs the loop until the condition holds (checked after each turn) or the timeout passes; returns whether it held.
  static bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
  // Runs the loop for that long whatever happens.
  static void runFor(std::chrono::milliseconds duration);

  // Hosting widgets, told when served work may have changed their view models.
  static void registerWidget(GtkViewWidget* widget);
  static void unregisterWidget(GtkViewWidget* widget);
};

}  // namespace platform::shell::gtk
