#pragma once
// Suite commands carried as envelope files: one pending "<app>-cmd.json" per target application in the
// commands folder, and a distributed notification "com.veyra.suite.command.<app>" that wakes the
// target. Files in the folder are treated as untrusted: the folder must be this user's and 0700, and an
// envelope is read only when it is a regular file of this user, not a symbolic link, at most 64 KiB.
// A consumer claims the file by renaming it to a name of its own before reading, so of two racing
// consumers exactly one gets each envelope and none is lost between reading and removing.
// Delivery is honest on our side: an envelope that replaces one its target has not handled yet says so
// in the result, one too large for the target to read is refused, and a listener ignores an envelope
// it has handled already (a replayed file).
//
// Nothing here throws: file and coding failures become false or nothing, and a centre that cannot
// listen gives an empty token and a log line.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"
#include "TarnKit/System/TarnSuiteApp.h"
#include "Platform/Workspace/ApplicationWorkspace.h"
#include "TarnKit/System/TarnSuiteCommandEnvelope.h"
#include "TarnKit/System/TarnSuiteCommandResult.h"

namespace tarn {

class TarnSuiteCommandBus final {
 public:
  static constexpr double listenerMaxAgeSeconds = 25;
  static constexpr double startupPickupSeconds = 0.35;
  static constexpr std::size_t maximumEnvelopeBytes = 64 * 1024;
  static constexpr double sendToolTimeoutSeconds = 45;
  // Envelope ids a listener remembers as handled.
  static constexpr std::size_t rememberedEnvelopeIDs = 256;

  static TarnSuiteCommandBus& shared();

  // No base folder selects "<data home>/Veyra/SuiteTelemetry/Commands"; a given one selects its
  // "Commands" sub-folder. Nothing is created here. No centre selects the process-wide one at each use.
  explicit TarnSuiteCommandBus(std::optional<std::string> baseDirectory = std::nullopt,
                               platform::DistributedNotificationCenter* center = nullptr);
  TarnSuiteCommandBus(const TarnSuiteCommandBus&) = delete;
  TarnSuiteCommandBus& operator=(const TarnSuiteCommandBus&) = delete;

  const std::string& commandsDirectory() const { return commandsDirectory_; }
  // The target's display name in lower case + "-cmd.json", in the commands folder.
  std::string envelopePath(TarnSuiteApp target) const;
  // "com.veyra.suite.command." + the display name in lower case.
  static std::string notificationName(TarnSuiteApp app);
  // "com.veyra.suite.datachanged." + the display name in lower case.
  static std::string dataChangedNotificationName(TarnSuiteApp app);

  struct EnqueueOutcome {
    bool written = false;
    // A fresh envelope the target had not consumed yet was replaced.
    bool replacedUnhandled = false;
  };
  // Creates the folder (0700) when missing and replaces the target's envelope atomically. Not written
  // when the folder is not this user's private folder, the envelope is larger than a reader takes
  // (maximumEnvelopeBytes, logged) or the file cannot be written.
  EnqueueOutcome write(const TarnSuiteCommandEnvelope& envelope) const;
  bool enqueue(const TarnSuiteCommandEnvelope& envelope) const { return write(envelope).written; }
  // The pending envelope when it is addressed to the application and at most maxAgeSeconds from now
  // either way; the file is left in place.
  std::optional<TarnSuiteCommandEnvelope> peekPendingCommand(TarnSuiteApp app, platform::Date now,
                                                             double maxAgeSeconds) const;
  // The same, but the file is claimed and removed whenever there was one, so a stale, misaddressed or
  // undecodable envelope is discarded.
  std::optional<TarnSuiteCommandEnvelope> consumePendingCommand(TarnSuiteApp app, platform::Date now,
                                                                double maxAgeSeconds) const;

  // Posts the application's command notification.
  void postCommandNotification(TarnSuiteApp app) const;

  // On each command notification, and once 0.35 s after this call, consumes the application's envelope
  // (25 s limit) on the main queue and hands it to the handler, unless this listener handled that
  // envelope id already. The caller removes the token from the centre to stop; a destroyed bus hands
  // nothing further.
  platform::DistributedNotificationCenter::ObserverToken startListening(
      TarnSuiteApp app, std::function<void(const TarnSuiteCommandEnvelope&)> handler);
  platform::DistributedNotificationCenter::ObserverToken observeDataChanged(TarnSuiteApp app,
                                                                            std::function<void()> handler);

  // Where running and installed applications are looked up; the process-wide workspace and the
  // system Applications folder unless a test sets others. The caller keeps the workspace alive.
  void setApplicationEnvironment(platform::ApplicationWorkspace* workspace, std::string systemApplicationsDirectory);

  // Carries the command out: a headless kind through the target's tool when it has one (the tool's
  // result is returned whatever its status), else as an envelope to the running target (never
  // starting it); other kinds as an envelope, starting the target when allowed. Blocks while a tool
  // runs. Summaries are in the interface language; one that replaced an unhandled envelope says so.
  TarnSuiteCommandResult execute(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                                 std::optional<int32_t> targetPID, std::optional<std::string> targetName,
                                 std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront,
                                 const std::vector<std::string>& extraCLISearchDirectories, double timeoutSeconds);
  // The same routes without waiting for a tool (it runs on a thread of its own, its result dropped);
  // true when the command left.
  bool send(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to, std::optional<int32_t> targetPID,
            std::optional<std::string> targetName, std::optional<std::string> payload, bool launchIfNeeded,
            bool bringToFront);

 private:
  platform::DistributedNotificationCenter& center() const;
  platform::ApplicationWorkspace& workspace() const;
  bool ensurePrivateFolder() const;

  std::string commandsDirectory_;
  platform::DistributedNotificationCenter* center_;
  platform::ApplicationWorkspace* workspace_ = nullptr;
  std::string systemApplicationsDirectory_{TarnSuiteApps::systemApplicationsDirectory};
  // Listeners hold this weakly: once the bus is gone they do nothing.
  std::shared_ptr<const TarnSuiteCommandBus*> self_;
};

}  // namespace tarn
