/*
 * Drives all queued work from one GLib timer: initialize starts it, and each tick of serve polls
 * the main queue, then the attached shell queues, then tells the registered widgets if anything
 * ran. run, runUntil and runFor turn the same default context, so the timer is served under each
 * of them. The shared state holds raw pointers and takes no lock, so a queue or widget must be
 * removed before it is destroyed.
 */
#include "Platform/ShellGtk/GtkMainLoop.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Shell/MainQueue.h"
#include "Platform/ShellGtk/GtkViewWidget.h"

namespace platform::shell::gtk {

namespace {

// A short period: asio's queue has no file descriptor GLib could watch, so the loop looks at it this often.
constexpr guint kServePeriodMs = 4;

struct LoopState {
  bool initialized = false;
  bool available = false;
  GMainLoop* loop = nullptr;
  std::vector<shell::MainQueue*> queues;
  std::vector<GtkViewWidget*> widgets;
};

LoopState& state() {
  static LoopState s;
  return s;
}

gboolean serve(gpointer) {
  LoopState& s = state();
  asio::io_context& queue = platform::MainQueue::context();
  // An asio context that runs out of work stops, and poll would then run nothing until it is
  // restarted.
  if (queue.stopped()) queue.restart();
  std::size_t ran = queue.poll();
  // Iterates a copy because served work may attach a queue and reallocate the vector; that queue
  // is first served on the next tick.
  const std::vector<shell::MainQueue*> queues = s.queues;
  for (shell::MainQueue* shellQueue : queues) ran += shellQueue->runDue();
  if (ran > 0) {
    // One widget's update may unregister another, so each is looked up in the live list before it
    // is called.
    const std::vector<GtkViewWidget*> widgets = s.widgets;
    for (GtkViewWidget* widget : widgets)
      if (std::find(s.widgets.begin(), s.widgets.end(), widget) != s.widgets.end()) widget->contentChanged();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool GtkMainLoop::initialize() {
  LoopState& s = state();
  if (s.initialized) return s.available;
  // Set before the attempt, so a failure is remembered too: later calls return false without
  // trying again.
  s.initialized = true;
  s.available = gtk_init_check();
  if (s.available) g_timeout_add(kServePeriodMs, serve, nullptr);
  return s.available;
}

void GtkMainLoop::attach(MainQueue& queue) { state().queues.push_back(&queue); }

void GtkMainLoop::detach(MainQueue& queue) {
  auto& queues = state().queues;
  queues.erase(std::remove(queues.begin(), queues.end(), &queue), queues.end());
}

void GtkMainLoop::run() {
  LoopState& s = state();
  if (!s.loop) s.loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(s.loop);
}

void GtkMainLoop::quit() {
  if (GMainLoop* loop = state().loop) g_main_loop_quit(loop);
}

bool GtkMainLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds returns true even with
  // a zero timeout.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The serving timer wakes the loop at least every few milliseconds.
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

void GtkMainLoop::runFor(std::chrono::milliseconds duration) {
  runUntil([] { return false; }, duration);
}

void GtkMainLoop::registerWidget(GtkViewWidget* widget) { state().widgets.push_back(widget); }

void GtkMainLoop::unregisterWidget(GtkViewWidget* widget) {
  auto& widgets = state().widgets;
  widgets.erase(std::remove(widgets.begin(), widgets.end(), widget), widgets.end());
}

}  // namespace platform::shell::gtk
