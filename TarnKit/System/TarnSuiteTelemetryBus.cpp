/*
 * Keeps the applications' live records as JSON files under one base folder. Publishing encodes a
 * record, writes it and may then post a notification; reading goes from file text through decoding
 * to a freshness check and yields nothing once a step fails. The bus caches no record, so the
 * files are the state that processes share. The memory summary combines kernel figures with one of
 * these records, or scans for mounted disks when there is none. Dock hovering is separate:
 * geometry picks a target name, and a notification carries it as its object.
 */
#include "TarnKit/System/TarnSuiteTelemetryBus.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <cerrno>
#include <cmath>
#include <exception>
#include <utility>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Memory/KernelMemoryFigures.h"
#include "Platform/Memory/VolumeCapacity.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"
#include "TarnKit/System/TarnSuiteNotifications.h"

namespace tarn {

namespace {

using platform::FileIO::createDirectories;
using platform::FilePaths::appending;

constexpr std::string_view liveTilesFolder = "LiveTiles";

// Shared last step of the status and tile readers. A missing file, undecodable text and a stale
// record all end as nullopt, so callers can't tell them apart. Record must offer a static decode
// returning an optional, and isFresh.
template <typename Record>
std::optional<Record> decodeFresh(const std::optional<std::string>& text, platform::Date now, double maxAgeSeconds) {
  if (!text) return std::nullopt;
  auto record = Record::decode(*text);
  if (!record || !record->isFresh(now, maxAgeSeconds)) return std::nullopt;
  return record;
}

// The records carry task titles, track names and the like: folders and files are the user's alone.
void createFolder(const std::string& path) {
  try {
    createDirectories(path, 0700);
  } catch (const std::exception&) {
    // The write that follows fails too, and is ignored the same way.
  }
}

// The atomic write means a reader in another process finds either the previous record or the whole
// new one, not a half-written file. After a failure the caller carries on without being told.
void writeIgnoringErrors(const std::string& path, std::string_view bytes) {
  try {
    platform::FileIO::writeFileAtomically(path, bytes, 0600);
  } catch (const std::exception&) {
  }
}

// Separates a failed encoding from an empty text: nullopt tells the caller to leave the existing
// file alone.
std::optional<std::string> encodedOrNothing(const std::function<std::string()>& encode) {
  try {
    return encode();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The standardised rectangle: a negative size moves the origin.
platform::Rect standardized(const TarnScreenRect& rect) {
  double x = rect.x, y = rect.y, width = rect.width, height = rect.height;
  // For example, x = 10 with width = -4 becomes x = 6 with width = 4, which covers the same span.
  // The origin has to move before the sign is flipped.
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  return platform::Rect(x, y, width, height);
}

// Decides whether a dragged frame counts as dropped on a target. Either test is enough: the
// dragged centre lies inside the target, or enough of the dragged area overlaps it. The share is
// taken of the dragged frame, so swapping the arguments can change the answer.
bool hits(const TarnScreenRect& dragged, const std::optional<TarnScreenRect>& target) {
  if (!target) return false;
  const platform::Rect a = standardized(dragged);
  const platform::Rect b = standardized(*target);
  // Also keeps the area used as divisor below above zero, and refuses NaN sizes because their
  // comparisons are false.
  if (!(a.width() > 1 && a.height() > 1 && b.width() > 1 && b.height() > 1)) return false;
  // The centre test comes first and ignores the share: a 1000 by 1000 frame centred on a 100 by
  // 100 target overlaps by only 1%, yet it hits.
  if (target->contains(platform::Point{a.midX(), a.midY()})) return true;
  // The overlap runs from the larger minimum to the smaller maximum on each axis and comes out
  // negative when the frames are apart. Both sides must be checked before multiplying, since two
  // negative sides would give a positive area.
  const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
  const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
  // No intersection (null) or one of no area (empty) is no hit.
  if (!(width > 0 && height > 0)) return false;
  // A 100 by 100 frame overlapping the target by 30 by 100 has a share of 0.3 and hits; an overlap
  // of 20 by 100 gives 0.2 and does not.
  return (width * height) / (a.width() * a.height()) >= 0.22;
}

}  // namespace

TarnSuiteTelemetryBus& TarnSuiteTelemetryBus::shared() {
  static TarnSuiteTelemetryBus bus;
  return bus;
}

// The centre is held as a plain pointer and not owned, so one passed in must outlive the bus.
TarnSuiteTelemetryBus::TarnSuiteTelemetryBus(std::optional<std::string> baseDirectory,
                                             platform::DistributedNotificationCenter* center, std::string systemRoot)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : defaultDirectory()),
      center_(center),
      systemRoot_(std::move(systemRoot)) {}

std::string TarnSuiteTelemetryBus::defaultDirectory() {
  return appending(appending(platform::FilePaths::dataHome(), "Veyra"), "SuiteTelemetry");
}

// clearStatus deletes by this name, so the result has to match the file name literals in the
// publish and read methods. A new application with a status file needs a case here as well as its
// own pair of methods.
std::optional<std::string> TarnSuiteTelemetryBus::statusFileName(TarnSuiteApp app) {
  switch (app) {
    case TarnSuiteApp::norvik:
    case TarnSuiteApp::pardane:
    case TarnSuiteApp::quarnel:
    case TarnSuiteApp::zandric:
    case TarnSuiteApp::alcrinth:
    case TarnSuiteApp::sandrik:
    case TarnSuiteApp::tolvern:
      return platform::AsciiText::lowercased(TarnSuiteApps::rawValue(app)) + "-live.json";
    default:
      return std::nullopt;
  }
}

std::string TarnSuiteTelemetryBus::liveTilePath(TarnSuiteApp app) const {
  return appending(appending(baseDirectory_, liveTilesFolder), platform::AsciiText::lowercased(TarnSuiteApps::rawValue(app)) + ".json");
}

// Resolved at each call instead of in the constructor, so building a bus does not touch the
// default centre.
platform::DistributedNotificationCenter& TarnSuiteTelemetryBus::center() const {
  return center_ != nullptr ? *center_ : platform::DistributedNotificationCenter::defaultCenter();
}

// The callback runs before this returns, which is why the callers' lambdas can capture the status
// by reference. When encoding fails, the previous file stays in place and readers drop it once it
// grows stale.
void TarnSuiteTelemetryBus::publish(std::string_view fileName, const std::function<std::string()>& encode) {
  createFolder(baseDirectory_);
  // A record with a number that is not finite cannot be encoded and is not written.
  if (const auto bytes = encodedOrNothing(encode)) writeIgnoringErrors(appending(baseDirectory_, fileName), *bytes);
}

// An absent file and an unreadable one both give nullopt, which decodeFresh passes on as no
// record.
std::optional<std::string> TarnSuiteTelemetryBus::readFile(std::string_view fileName) const {
  try {
    return platform::FileIO::readFile(appending(baseDirectory_, fileName));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Carries no object: observers learn only that something changed and have to read the records they
// care about.
void TarnSuiteTelemetryBus::postTelemetryUpdated() { center().post(telemetryUpdatedNotification); }

// The post comes after the write, so a peer that reads on being notified can find the new record.
// It does not depend on the outcome of the write. The other status publishers with notifyPeers
// follow the same order.
void TarnSuiteTelemetryBus::publishNorvikStatus(const NorvikLiveStatus& status, bool notifyPeers) {
  publish("norvik-live.json", [&] { return status.encoded(); });
  if (notifyPeers) postTelemetryUpdated();
}

// Writes without announcing, so peers see the change only when they next read the file.
void TarnSuiteTelemetryBus::publishPardaneStatus(const PardaneLiveStatus& status) {
  publish("pardane-live.json", [&] { return status.encoded(); });
}

void TarnSuiteTelemetryBus::publishQuarnelStatus(const QuarnelLiveStatus& status) {
  publish("quarnel-live.json", [&] { return status.encoded(); });
}

void TarnSuiteTelemetryBus::publishZandricStatus(const ZandricLiveStatus& status, bool notifyPeers) {
  publish("zandric-live.json", [&] { return status.encoded(); });
  if (notifyPeers) postTelemetryUpdated();
}

void TarnSuiteTelemetryBus::publishAlcrinthStatus(const AlcrinthLiveStatus& status, bool notifyPeers) {
  publish("alcrinth-live.json", [&] { return status.encoded(); });
  if (notifyPeers) postTelemetryUpdated();
}

void TarnSuiteTelemetryBus::publishSandrikStatus(const SandrikLiveStatus& status, bool notifyPeers) {
  publish("sandrik-live.json", [&] { return status.encoded(); });
  if (notifyPeers) postTelemetryUpdated();
}

void TarnSuiteTelemetryBus::publishTolvernStatus(const TolvernLiveStatus& status, bool notifyPeers) {
  publish("tolvern-live.json", [&] { return status.encoded(); });
  if (notifyPeers) postTelemetryUpdated();
}

// Does not go through publish because it needs to know whether encoding worked: a failure returns
// before the post. A failed write, by contrast, is still announced.
void TarnSuiteTelemetryBus::publishLiveTile(const TarnLiveActivityTile& tile, bool notifyPeers) {
  createFolder(appending(baseDirectory_, liveTilesFolder));
  const auto bytes = encodedOrNothing([&] { return tile.encoded(); });
  if (!bytes) return;
  writeIgnoringErrors(liveTilePath(tile.app), *bytes);
  if (notifyPeers) postTelemetryUpdated();
}

// This and the six readers below differ only in record type and file name; the caller chooses the
// age limit and supplies the current time.
std::optional<NorvikLiveStatus> TarnSuiteTelemetryBus::readNorvikStatus(platform::Date now, double maxAgeSeconds) const {
  return decodeFresh<NorvikLiveStatus>(readFile("norvik-live.json"), now, maxAgeSeconds);
}
std::optional<PardaneLiveStatus> TarnSuiteTelemetryBus::readPardaneStatus(platform::Date now,
                                                                           double maxAgeSeconds) const {
  return decodeFresh<PardaneLiveStatus>(readFile("pardane-live.json"), now, maxAgeSeconds);
}
std::optional<QuarnelLiveStatus> TarnSuiteTelemetryBus::readQuarnelStatus(platform::Date now,
                                                                           double maxAgeSeconds) const {
  return decodeFresh<QuarnelLiveStatus>(readFile("quarnel-live.json"), now, maxAgeSeconds);
}
std::optional<ZandricLiveStatus> TarnSuiteTelemetryBus::readZandricStatus(platform::Date now,
                                                                           double maxAgeSeconds) const {
  return decodeFresh<ZandricLiveStatus>(readFile("zandric-live.json"), now, maxAgeSeconds);
}
std::optional<AlcrinthLiveStatus> TarnSuiteTelemetryBus::readAlcrinthStatus(platform::Date now,
                                                                             double maxAgeSeconds) const {
  return decodeFresh<AlcrinthLiveStatus>(readFile("alcrinth-live.json"), now, maxAgeSeconds);
}
std::optional<SandrikLiveStatus> TarnSuiteTelemetryBus::readSandrikStatus(platform::Date now,
                                                                           double maxAgeSeconds) const {
  return decodeFresh<SandrikLiveStatus>(readFile("sandrik-live.json"), now, maxAgeSeconds);
}
std::optional<TolvernLiveStatus> TarnSuiteTelemetryBus::readTolvernStatus(platform::Date now,
                                                                           double maxAgeSeconds) const {
  return decodeFresh<TolvernLiveStatus>(readFile("tolvern-live.json"), now, maxAgeSeconds);
}

std::vector<TarnLiveActivityTile> TarnSuiteTelemetryBus::readLiveTiles(platform::Date now, double maxAgeSeconds) const {
  std::vector<TarnLiveActivityTile> tiles;
  const std::string folder = appending(baseDirectory_, liveTilesFolder);
  DIR* directory = ::opendir(folder.c_str());
  // A folder that does not exist yet simply means no tiles.
  if (directory == nullptr) return tiles;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    // Skips "." and ".." as well as hidden files.
    if (name.empty() || name[0] == '.') continue;
    if (platform::AsciiText::lowercased(platform::FilePaths::extension(name)) == "json") names.push_back(name);
  }
  ::closedir(directory);
  for (const std::string& name : names) {
    std::optional<std::string> text;
    try {
      text = platform::FileIO::readFile(appending(folder, name));
    } catch (const std::exception&) {
      // A file may vanish between the listing and this read, for instance when its tile is
      // cleared, so one failure costs only that tile.
      continue;
    }
    if (auto tile = decodeFresh<TarnLiveActivityTile>(text, now, maxAgeSeconds)) tiles.push_back(std::move(*tile));
  }
  // Priority decides first: a tile of priority 5 precedes a newer one of priority 3. The sort is
  // stable, so full ties keep the order in which readdir listed them.
  std::stable_sort(tiles.begin(), tiles.end(), [](const TarnLiveActivityTile& a, const TarnLiveActivityTile& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    return a.timestamp > b.timestamp;
  });
  return tiles;
}

std::string TarnSuiteTelemetryBus::cachesDirectory() {
  const char* value = std::getenv("XDG_CACHE_HOME");
  // The null test must come first. An empty value fails the slash test too and falls through to
  // the home folder.
  if (value != nullptr && value[0] == '/') return value;
  return appending(platform::FilePaths::homeDirectory(), ".cache");
}

// The cache folder is in the list from the start, so each early return still gives the caller one
// folder to scan.
std::vector<std::string> TarnSuiteTelemetryBus::norvikPoolDirectories() {
  std::vector<std::string> folders{appending(appending(cachesDirectory(), "Norvik"), "Pools")};
  std::optional<std::string> text;
  try {
    text = platform::FileIO::readFile(appending(appending(platform::FilePaths::dataHome(), "Norvik"), "config.json"));
  } catch (const std::exception&) {
    return folders;
  }
  // With exceptions switched off, malformed text gives a discarded value, which is not an object
  // and so ends at the next check.
  const auto config = nlohmann::json::parse(*text, nullptr, false);
  if (!config.is_object()) return folders;
  const auto found = config.find("customPoolDirectory");
  if (found == config.end() || !found->is_string()) return folders;
  std::string custom = platform::UnicodeText::trimmingWhitespaceAndNewlines(found->get<std::string>());
  if (!custom.empty()) folders.push_back(std::move(custom));
  return folders;
}

// Adds to the summary's counters instead of setting them, so it expects one whose sparse-disk
// fields are still at their defaults.
void TarnSuiteTelemetryBus::detectMountedNorvikSparseDisks(TarnVirtualMemorySummary& summary) const {
  std::set<std::string> seen;
  // Trailing slashes go first so that the join gives exactly one: "/" becomes "/Volumes/", and
  // "/tmp/root/" becomes "/tmp/root/Volumes/".
  std::string volumes = systemRoot_;
  while (!volumes.empty() && volumes.back() == '/') volumes.pop_back();
  volumes += "/Volumes/";
  for (const std::string& folder : norvikPoolDirectories()) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) continue;
    std::vector<std::string> bundles;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      if (platform::AsciiText::lowercased(platform::FilePaths::extension(name)) == "sparsebundle")
        bundles.push_back(name);
    }
    ::closedir(directory);
    for (const std::string& bundle : bundles) {
      // "Work.sparsebundle" gives "Work", which serves as the duplicate key, the volume's folder
      // name and the name reported.
      const std::string name = platform::FilePaths::deletingExtension(bundle);
      // A name counts once, mounted or not: a later bundle of the same name is not looked at.
      if (!seen.insert(name).second) continue;
      struct stat info {};
      if (::stat((volumes + name).c_str(), &info) != 0) continue;
      const auto capacity = platform::VolumeCapacity::of(volumes + name);
      if (!capacity || capacity->totalBytes < 1) continue;
      ++summary.mountedSparseDiskCount;
      summary.sparseDiskVirtualBytes += capacity->totalBytes;
      // Actual use is what is not available: 100 bytes in total with 60 available count as 40. The
      // floor of 0 keeps an available figure above the total from lowering the sum.
      summary.sparseDiskActualBytes += std::max<int64_t>(capacity->totalBytes - capacity->availableBytes, 0);
      summary.sparseDiskNames.push_back(name);
    }
  }
}

// Takes one of two paths. With a fresh status, the record supplies most fields and the kernel
// fills gaps; without one, the kernel's figures stand alone and the disks are looked up on the
// spot.
TarnVirtualMemorySummary TarnSuiteTelemetryBus::readVirtualMemorySummary(platform::Date now) const {
  const auto kernel = platform::KernelMemoryFigures::read(systemRoot_);
  TarnVirtualMemorySummary summary;
  if (const auto status = readNorvikStatus(now, virtualMemoryStatusMaxAgeSeconds)) {
    // A figure of 0 or less in the record counts as not reported and gives way to the kernel's.
    // The next two lines do the same.
    summary.physicalTotalBytes = status->physicalTotalBytes > 0 ? status->physicalTotalBytes : kernel.physicalTotalBytes;
    summary.physicalUsedBytes = status->physicalUsedBytes > 0 ? status->physicalUsedBytes : kernel.physicalUsedBytes;
    summary.compressedBytes = status->compressedBytes > 0 ? status->compressedBytes : kernel.compressedBytes;
    // For swap the larger figure wins: 1 GB from the kernel and 2 GB from the record give 2 GB.
    summary.swapTotalBytes = std::max(kernel.swapTotalBytes, status->swapTotalBytes);
    summary.swapUsedBytes = std::max(kernel.swapUsedBytes, status->swapUsedBytes);
    summary.swapFileCount = status->swapFileCount;
    summary.swapEncrypted = status->swapEncrypted;
    summary.pressureLevel = status->pressureLevel;
    // Follows from the freshness check, which requires the record's writer to be alive.
    summary.isNorvikRunning = true;
    summary.activeDiskPoolCount = status->activeDiskPoolCount;
    summary.diskPoolVirtualBytes = status->diskPoolVirtualBytes;
    summary.diskPoolActualDiskBytes = status->diskPoolActualDiskBytes;
    summary.diskPoolNames = status->diskPoolNames;
    summary.mountedSparseDiskCount = status->mountedSparseDiskCount;
    summary.sparseDiskVirtualBytes = status->sparseDiskVirtualBytes;
    summary.sparseDiskActualBytes = status->sparseDiskActualBytes;
    summary.sparseDiskNames = status->sparseDiskNames;
    summary.mountedRAMDiskCount = status->mountedRAMDiskCount;
    summary.ramDiskTotalBytes = status->ramDiskTotalBytes;
    summary.ramDiskNames = status->ramDiskNames;
    summary.frozenAppCount = status->frozenAppCount;
    summary.frozenPIDs = status->frozenPIDs;
    summary.reclaimedFromFrozenBytes = status->reclaimedFromFrozenBytes;
    return summary;
  }
  // Fields not set on this path, such as the pools, RAM disks and frozen processes, keep the
  // summary's defaults.
  summary.physicalTotalBytes = kernel.physicalTotalBytes;
  summary.physicalUsedBytes = kernel.physicalUsedBytes;
  summary.compressedBytes = kernel.compressedBytes;
  summary.swapTotalBytes = kernel.swapTotalBytes;
  summary.swapUsedBytes = kernel.swapUsedBytes;
  summary.swapEncrypted = kernel.swapEncrypted;
  summary.pressureLevel = kernel.pressureLevel;
  // Only needed here, because a fresh status already brings its own sparse-disk figures.
  detectMountedNorvikSparseDisks(summary);
  return summary;
}

void TarnSuiteTelemetryBus::clearStatus(TarnSuiteApp app) {
  if (const auto name = statusFileName(app)) platform::FileIO::removeFile(appending(baseDirectory_, *name));
}

void TarnSuiteTelemetryBus::clearLiveTile(TarnSuiteApp app) { platform::FileIO::removeFile(liveTilePath(app)); }

platform::DistributedNotificationCenter::ObserverToken TarnSuiteTelemetryBus::observeTelemetryUpdates(
    std::function<void()> handler) {
  // The handler is moved into the callback, which drops the notification's content before calling
  // it.
  return TarnSuiteNotifications::observe(center(), std::string(telemetryUpdatedNotification),
                                         [handler = std::move(handler)](const auto&) { handler(); });
}

void TarnSuiteTelemetryBus::postSandrikDockHoverTarget(const std::optional<std::string>& target) {
  // Absence travels as the text "none", because the observer is handed only the notification's
  // object.
  center().post(sandrikDockHoverNotification, target.value_or("none"));
}

platform::DistributedNotificationCenter::ObserverToken TarnSuiteTelemetryBus::observeSandrikDockHover(
    std::function<void(std::optional<std::string>)> handler) {
  return TarnSuiteNotifications::observe(
      center(), std::string(sandrikDockHoverNotification),
      [handler = std::move(handler)](const platform::DistributedNotificationCenter::Notification& n) {
        std::optional<std::string> target;
        // Only the two known names pass. "none" needs no case of its own: like any other text, it
        // leaves the target empty.
        if (n.object == "mini" || n.object == "studio") target = n.object;
        handler(target);
      });
}

std::optional<std::string> TarnSuiteTelemetryBus::detectDockDropTarget(const TarnScreenRect& draggedFrame,
                                                                       const std::optional<TarnScreenRect>& miniFrame,
                                                                       const std::optional<TarnScreenRect>& studioFrame) {
  // Mini is tested first, so it wins when the dragged frame hits both, even if studio is
  // overlapped more.
  if (hits(draggedFrame, miniFrame)) return "mini";
  if (hits(draggedFrame, studioFrame)) return "studio";
  return std::nullopt;
}

bool TarnSuiteTelemetryBus::isPIDAlive(int32_t pid) { return TarnLiveRecordFreshness::isPIDAlive(pid); }

bool TarnSuiteTelemetryBus::isFresh(platform::Date timestamp, int32_t senderPID, platform::Date now,
                                    double maxAgeSeconds) {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
