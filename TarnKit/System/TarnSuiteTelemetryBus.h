#pragma once
// The suite's shared telemetry folder: each application publishes its live status as one JSON file,
// replaced atomically, and any application may publish a live tile in "LiveTiles". Readers use a record
// only while it is fresh (at most maxAgeSeconds old either way, and its writer alive). Peers learn of
// changes through the distributed notification "com.veyra.suite.telemetryUpdated"; the focus timer's
// floating panel announces its dock target through "com.veyra.suite.sandrikDockHover".
//
// Nothing here throws or reports an error: publishing and clearing ignore file errors, reading turns
// them into nothing. Every operation runs on the caller's thread; handlers run on the main queue.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"
#include "TarnKit/System/AlcrinthLiveStatus.h"
#include "TarnKit/System/NorvikLiveStatus.h"
#include "TarnKit/System/PardaneLiveStatus.h"
#include "TarnKit/System/QuarnelLiveStatus.h"
#include "TarnKit/System/SandrikLiveStatus.h"
#include "TarnKit/System/TarnLiveActivityTile.h"
#include "TarnKit/System/TarnScreenRect.h"
#include "TarnKit/System/TarnSuiteApp.h"
#include "TarnKit/System/TarnVirtualMemorySummary.h"
#include "TarnKit/System/TolvernLiveStatus.h"
#include "TarnKit/System/ZandricLiveStatus.h"

namespace tarn {

class TarnSuiteTelemetryBus final {
 public:
  static constexpr std::string_view telemetryUpdatedNotification = "com.veyra.suite.telemetryUpdated";
  static constexpr std::string_view sandrikDockHoverNotification = "com.veyra.suite.sandrikDockHover";
  // The age limit of the memory application's status when the memory summary reads it.
  static constexpr double virtualMemoryStatusMaxAgeSeconds = 18;

  // The process-wide bus over the default folder and the default distributed centre.
  static TarnSuiteTelemetryBus& shared();

  // No folder selects defaultDirectory(); a given one is used unchanged. Nothing is created here. No
  // centre selects the process-wide one at each use. The system root is where the kernel's files
  // (proc/, sys/) and the mounted volumes (Volumes/) are looked up: "/" except in tests.
  explicit TarnSuiteTelemetryBus(std::optional<std::string> baseDirectory = std::nullopt,
                                 platform::DistributedNotificationCenter* center = nullptr,
                                 std::string systemRoot = "/");

  // "<data home>/Veyra/SuiteTelemetry" ($XDG_DATA_HOME, else ~/.local/share).
  static std::string defaultDirectory();
  const std::string& baseDirectory() const { return baseDirectory_; }
  // The live-status file of an application ("norvik-live.json" and the like); nullopt for one that
  // publishes none.
  static std::optional<std::string> statusFileName(TarnSuiteApp app);
  // The tile file of an application: its display name in lower case + ".json", inside "LiveTiles".
  std::string liveTilePath(TarnSuiteApp app) const;

  void publishNorvikStatus(const NorvikLiveStatus& status, bool notifyPeers);
  void publishPardaneStatus(const PardaneLiveStatus& status);
  void publishQuarnelStatus(const QuarnelLiveStatus& status);
  void publishZandricStatus(const ZandricLiveStatus& status, bool notifyPeers);
  void publishAlcrinthStatus(const AlcrinthLiveStatus& status, bool notifyPeers);
  void publishSandrikStatus(const SandrikLiveStatus& status, bool notifyPeers);
  void publishTolvernStatus(const TolvernLiveStatus& status, bool notifyPeers);
  // A tile that cannot be encoded is neither written nor announced.
  void publishLiveTile(const TarnLiveActivityTile& tile, bool notifyPeers);

  std::optional<NorvikLiveStatus> readNorvikStatus(platform::Date now, double maxAgeSeconds) const;
  std::optional<PardaneLiveStatus> readPardaneStatus(platform::Date now, double maxAgeSeconds) const;
  std::optional<QuarnelLiveStatus> readQuarnelStatus(platform::Date now, double maxAgeSeconds) const;
  std::optional<ZandricLiveStatus> readZandricStatus(platform::Date now, double maxAgeSeconds) const;
  std::optional<AlcrinthLiveStatus> readAlcrinthStatus(platform::Date now, double maxAgeSeconds) const;
  std::optional<SandrikLiveStatus> readSandrikStatus(platform::Date now, double maxAgeSeconds) const;
  std::optional<TolvernLiveStatus> readTolvernStatus(platform::Date now, double maxAgeSeconds) const;
  // The fresh tiles: higher priority first, then the later timestamp first, otherwise listing order.
  std::vector<TarnLiveActivityTile> readLiveTiles(platform::Date now, double maxAgeSeconds) const;

  // The kernel's figures, merged with the memory application's status while it is at most 18 s old
  // and its writer alive; without one, the mounted sparse-bundle disks of its pool folders.
  TarnVirtualMemorySummary readVirtualMemorySummary(platform::Date now) const;
  // The pool folders of the memory application: "<caches>/Norvik/Pools", then the trimmed
  // "customPoolDirectory" of "<data home>/Norvik/config.json" when that is a text that is not blank.
  static std::vector<std::string> norvikPoolDirectories();
  // $XDG_CACHE_HOME when absolute, else ~/.cache.
  static std::string cachesDirectory();

  // Removes the application's file; applications without a live-status file are ignored.
  void clearStatus(TarnSuiteApp app);
  void clearLiveTile(TarnSuiteApp app);

  // The handler runs on the main queue once per post. The caller removes the token from the centre. A
  // centre that cannot listen gives an empty token, logged.
  platform::DistributedNotificationCenter::ObserverToken observeTelemetryUpdates(std::function<void()> handler);
  // Posts "mini", "studio" or whatever text is given; "none" when nothing is.
  void postSandrikDockHoverTarget(const std::optional<std::string>& target);
  // The handler gets "mini" or "studio", or nothing for any other object (including "none").
  platform::DistributedNotificationCenter::ObserverToken observeSandrikDockHover(
      std::function<void(std::optional<std::string>)> handler);

  // "mini" when the dragged frame's centre lies in the mini frame or at least 22% of it overlaps it,
  // else "studio" by the same test; nothing otherwise. Frames 1 point wide or high (or less) never hit.
  static std::optional<std::string> detectDockDropTarget(const TarnScreenRect& draggedFrame,
                                                         const std::optional<TarnScreenRect>& miniFrame,
                                                         const std::optional<TarnScreenRect>& studioFrame);

  // kill(pid, 0) succeeds, or fails only for want of permission (another user's process).
  static bool isPIDAlive(int32_t pid);
  // |timestamp - now| <= maxAgeSeconds (a NaN on either side is never fresh) and the sender is alive.
  static bool isFresh(platform::Date timestamp, int32_t senderPID, platform::Date now, double maxAgeSeconds);

 private:
  platform::DistributedNotificationCenter& center() const;
  void publish(std::string_view fileName, const std::function<std::string()>& encode);
  std::optional<std::string> readFile(std::string_view fileName) const;
  void postTelemetryUpdated();

  // Fills the four sparse-disk fields: each "<name>.sparsebundle" of the pool folders (a name once)
  // whose volume is mounted at "<system root>/Volumes/<name>" with a capacity of at least one byte.
  void detectMountedNorvikSparseDisks(TarnVirtualMemorySummary& summary) const;

  std::string baseDirectory_;
  platform::DistributedNotificationCenter* center_;
  std::string systemRoot_;
};

}  // namespace tarn
