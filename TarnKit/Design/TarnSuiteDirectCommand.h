#pragma once
// Delivering a window or overlay command without the command-line tool, as the suite views do it: the
// envelope is left for the target, then a running target is woken by its command notification (and,
// when asked, brought forward), and a target that is not running is started, coming to the front only
// when asked. Synchronous, on the main thread.
#include "TarnKit/Design/TarnSuiteActionPort.h"

namespace tarn {

class TarnSuiteDirectCommand {
 public:
  enum class Outcome {
    delivered,
    // Neither running nor installed: nothing was written.
    unavailable,
    // The envelope could not be stored: nothing was posted or opened.
    notStored,
    // Stored, but the target was not running and its installed copy has gone.
    notStarted,
  };

  // The envelope carries a new id, the time now, no target process, name or payload.
  static Outcome deliver(TarnSuiteActionPort& port, TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                         bool bringToFront);
};

}  // namespace tarn
