#pragma once
// What the suite views ask of the sibling applications and the command bus: whether a sibling is there
// (its tool found, installed, running), bringing it forward or starting it, carrying a command out
// through the bus, and leaving an envelope for it. The live port forwards to the registry, the bus and
// the shared workspace; tests hand the views a recording fake.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/System/TarnSuiteApp.h"
#include "TarnKit/System/TarnSuiteCommandEnvelope.h"
#include "TarnKit/System/TarnSuiteCommandKind.h"
#include "TarnKit/System/TarnSuiteCommandResult.h"

namespace tarn {

class TarnSuiteActionPort {
 public:
  virtual ~TarnSuiteActionPort() = default;

  // Main thread; each call looks again (nothing is cached).
  virtual bool isCLIAvailable(TarnSuiteApp app) const = 0;
  virtual bool isInstalled(TarnSuiteApp app) const = 0;
  virtual bool isRunning(TarnSuiteApp app) const = 0;
  virtual std::optional<std::string> installedPath(TarnSuiteApp app) const = 0;
  // Brings a running copy forward, else opens the installed one; false when neither.
  virtual bool launch(TarnSuiteApp app) = 0;
  virtual bool openApplication(const std::string& bundlePath, bool activates) = 0;

  // Blocks while a tool runs: called on a worker thread, never on the main one.
  virtual TarnSuiteCommandResult execute(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                                         std::optional<int32_t> targetPID, std::optional<std::string> targetName,
                                         std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront,
                                         const std::vector<std::string>& extraCLISearchDirectories,
                                         double timeoutSeconds) = 0;
  // Replaces the target's pending envelope; false when it could not be stored.
  virtual bool enqueue(const TarnSuiteCommandEnvelope& envelope) = 0;
  virtual void postCommandNotification(TarnSuiteApp app) = 0;

  // The port over TarnSuiteCommandBus::shared(), the registry and the shared workspace.
  static std::shared_ptr<TarnSuiteActionPort> live();
};

}  // namespace tarn
