#include "TarnKit/Design/TarnSuiteDirectCommand.h"

namespace tarn {

TarnSuiteDirectCommand::Outcome TarnSuiteDirectCommand::deliver(TarnSuiteActionPort& port, TarnSuiteCommandKind kind,
                                                                TarnSuiteApp from, TarnSuiteApp to, bool bringToFront) {
  const TarnSuiteCommandEnvelope envelope(platform::Uuid(), platform::Date::now(), from, to, kind, std::nullopt,
                                          std::nullopt, std::nullopt);
  // Asked once: the answer decides between waking and starting, even if the target starts meanwhile.
  const bool running = port.isRunning(to);
  if (!running && !port.isInstalled(to)) return Outcome::unavailable;
  // The bus stores it in its private folder and refuses a planted link, as for its own envelopes.
  if (!port.enqueue(envelope)) return Outcome::notStored;
  if (running) {
    port.postCommandNotification(to);
    if (bringToFront) port.launch(to);
    return Outcome::delivered;
  }
  const auto path = port.installedPath(to);
  if (!path) return Outcome::notStarted;
  port.openApplication(*path, bringToFront);
  return Outcome::delivered;
}

}  // namespace tarn
