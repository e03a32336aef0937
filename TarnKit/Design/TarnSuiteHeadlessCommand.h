#pragma once
// Starting a headless suite command from a view: a main-queue task that hands the command to the bus
// (through the port, on a worker thread, so the main thread never blocks on a tool) and then, back on
// the main queue, gives the result to the completion. The task holds the port and the completion, not
// the view: it finishes and reports even when the view has gone.
#include <functional>
#include <memory>

#include "Platform/Concurrency/MainTask.h"
#include "TarnKit/Design/TarnSuiteActionPort.h"

namespace tarn {

class TarnSuiteHeadlessCommand {
 public:
  static constexpr double timeoutSeconds = 45;

  // No target process, name, payload or extra tool folders; the target is neither started nor brought
  // forward. Main thread.
  static platform::MainTask start(std::shared_ptr<TarnSuiteActionPort> port, TarnSuiteCommandKind kind,
                                  TarnSuiteApp from, TarnSuiteApp to,
                                  std::function<void(const TarnSuiteCommandResult&)> completion);
};

}  // namespace tarn
