/*
 * Reads seconds from the steady clock, or from a replacement set on the calling thread.
 */
#include "Platform/UI/LayerClock.h"

#include <chrono>

namespace platform::ui {

namespace {
std::function<double()>& source() {
  thread_local std::function<double()> current;
  return current;
}
}  // namespace

double LayerClock::now() {
  if (source()) return source()();
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

// Takes the current source before replacing it; nested overrides must therefore end in reverse
// order.
LayerClock::Override::Override(std::function<double()> next) : previous_(std::move(source())) {
  source() = std::move(next);
}

LayerClock::Override::~Override() { source() = std::move(previous_); }

}  // namespace platform::ui
