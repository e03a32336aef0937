/*
 * Hands out the process-wide pasteboard: the installed replacement if there is one, else an
 * in-memory instance made on first use. Callers share ownership, so a pasteboard they hold
 * survives being replaced.
 */
#include "Platform/Pasteboard/Pasteboard.h"

#include <mutex>

#include "Platform/Pasteboard/InMemoryPasteboard.h"

namespace platform {

namespace {

std::mutex generalMutex;
std::shared_ptr<Pasteboard> generalReplacement;

}  // namespace

std::shared_ptr<Pasteboard> Pasteboard::general() {
  static const std::shared_ptr<Pasteboard> processPasteboard = std::make_shared<InMemoryPasteboard>();
  std::lock_guard lock(generalMutex);
  return generalReplacement ? generalReplacement : processPasteboard;
}

std::shared_ptr<Pasteboard> Pasteboard::replaceGeneral(std::shared_ptr<Pasteboard> replacement) {
  std::lock_guard lock(generalMutex);
  std::swap(generalReplacement, replacement);
  return replacement;
}

}  // namespace platform
