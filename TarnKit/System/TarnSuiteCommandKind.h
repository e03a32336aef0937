/*
 * Gives each suite command a compact enum value and declares the functions that look up what
 * belongs to it. Text from JSON enters through fromJson or fromRawValue and becomes a kind; from
 * there the target, the style and the text are looked up by kind alone. The numeric values are
 * positions in the table behind these functions, so enum, count and table have to change together.
 * A hash specialization at the end lets kinds serve as keys in unordered containers.
 */
#pragma once
// The commands one suite application can ask a sibling to carry out. The raw value of each is its case
// name; the target application and the execution style come from a fixed table, never from the text.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/System/TarnSuiteApp.h"
#include "TarnKit/System/TarnSuiteCommandExecutionStyle.h"

namespace tarn {

// No case has an explicit number, so each takes its position, starting from 0. That position is
// used as a table index, which means that cases cannot be reordered, inserted or given values of
// their own without the same change to the rows. JSON carries the names, so the numbers may shift
// between builds.
enum class TarnSuiteCommandKind {
  norvikSmartOffload,
  norvikBalancedOffload,
  norvikThawAll,
  norvikFreezePID,
  norvikOpenDiskLab,
  norvikOpenAppFreezer,
  norvikToggleHUD,
  quarnelAllFrozen,
  quarnelOpenCrosshair,
  quarnelToggleQuickHUD,
  quarnelProcessTree,
  quarnelInspectPID,
  quarnelOpenAnalytics24h,
  quarnelOpenStartup,
  quarnelOpenPorts,
  pardaneToggleHUD,
  pardaneOpenMemoryDisk,
  pardaneOpenThermalsPower,
  pardaneStartThermalBenchmark,
  rusmereToggleTopUp,
  bramwickToggleDictation,
  belquinNewIdentity,
  belquinToggleConnection,
  amblestToggleCapture,
  rivoletToggleExpanded,
  elvrandImportRequest,
  strevioOpenMediaURL,
  westrinOpenSFTPHost,
  zorrickToggleShield,
  zorrickSwitchProfile,
  lumbrecRunWorkflow,
  kelvishQuickSearch,
  yolvaneSaveURL,
  cressilOpenAudioFile,
  dulrimoNewBoard,
  alcrinthTogglePlayPause,
  alcrinthNextTrack,
  alcrinthPreviousTrack,
  alcrinthSetVolume,
  valdrenConnectDevice,
  zandricToggleAppMute,
  zandricMuteAllActive,
  zandricUnmuteAll,
  arventaAskPrompt,
  arventaIndexFolder,
  arventaToggleQuickBar,
  bristaneCompose,
  bristaneSyncNow,
  bristaneOpenUnread,
  gilvaneOpenConnection,
  gilvaneRunQuery,
  gilvaneOpenSQLiteFile,
  harbrelStartAll,
  harbrelStopAll,
  harbrelOpenSite,
  harbrelParkFolder,
  harbrelToggleTLS,
  irwendLockVault,
  irwendUnlockVault,
  irwendQuickSearch,
  irwendCopyTOTP,
  irwendInjectEnv,
  jovrelRefresh,
  jovrelStartAll,
  jovrelStopAll,
  jovrelOpenLogs,
  jovrelPruneDangling,
  lestromOpenRepo,
  lestromRefresh,
  lestromOpenWorktrees,
  lestromGenerateAICommit,
  kalvernRefreshDrives,
  kalvernEjectAllExternal,
  kalvernInspectLocks,
  kalvernOpenFlasher,
  kalvernOpenBenchmark,
  calvrinOpenFile,
  calvrinRunSQL,
  calvrinOpenDemo,
  mordaneToggleLockdown,
  mordaneSetMode,
  mordaneSwitchProfile,
  mordaneBlockProcess,
  mordaneOpenAudit,
  mordaneSimulateAlert,
  nimbrelRefresh,
  nimbrelStartMachine,
  nimbrelStopMachine,
  nimbrelCreateSnapshot,
  nimbrelLaunchBurner,
  eskerinOpenImage,
  eskerinQuickUpscale,
  eskerinRemoveBackground,
  eskerinOpenBatch,
  pelwickScanDevices,
  pelwickStartBackup,
  pelwickExportMessages,
  pelwickOpenFiles,
  quinvaleScanSnapshots,
  quinvaleStartCarve,
  quinvaleOpenRepair,
  quinvaleOpenDiskImage,
  sarvelConnect,
  sarvelDisconnect,
  sarvelToggle,
  sarvelSwitchTopology,
  sarvelNewTorIdentity,
  sarvelToggleKillSwitch,
  sarvelImportURI,
  dorvellOpenPath,
  dorvellRevealPath,
  dorvellOpenDualPane,
  dorvellOpenDiff,
  dorvellOpenBatchRename,
  dorvellToggleShelf,
  tindrelRunAll,
  tindrelRunPlan,
  tindrelOpenTimeTravel,
  tindrelOpenVerify,
  tindrelBindVolume,
  sandrikStartTaskSession,
  sandrikOpenMiniHUD,
  sandrikTogglePause,
  sandrikStopSession,
  sandrikAddFiveMinutes,
  sandrikCompleteSession,
  sandrikToggleHUD,
  sandrikToggleShield,
  sandrikToggleAmbient,
  sandrikUndockFromTask,
  sandrikSyncProjectRules,
  tolvernOpenQuickCapture,
  tolvernOpenMiniCompanion,
  tolvernDockFocusHUD,
  tolvernSelectTask,
  tolvernCompleteTask,
  tolvernRefreshFromFocus,
  tolvernOpenToday,
  verrinScanApp,
  verrinScanOrphans,
  verrinInspectApp,
  verrinOpenOrphans,
  verrinOpenPackages,
  lindquelToggleHidden,
  lindquelToggleOverflow,
  lindquelOpenQuickSearch,
  lindquelSwitchProfile,
  lindquelScanNow,
  lindquelPrivacyAudit,
  lindquelOpenStudio,
  brevaneScanMac,
  brevaneScanMobile,
  brevaneExportPDF,
  brevaneVerifyReport,
  brevaneDoctor,
  brevaneOpenLab,
  // As the last case this has the value 156, one less than count; a case added after it needs
  // count raised.
  brevaneOpenStudio,
};

namespace TarnSuiteCommandKinds {

// Kept by hand, because C++ offers no way to ask an enum for its number of cases. It sets the size
// of both the table and allCases, and the order check runs up to it.
inline constexpr std::size_t count = 157;
// Declaration order, grouped by target application.
extern const std::array<TarnSuiteCommandKind, count> allCases;

std::string_view rawValue(TarnSuiteCommandKind kind);
// Exact, case-sensitive.
std::optional<TarnSuiteCommandKind> fromRawValue(std::string_view rawValue);
// Like the other lookups that take a kind, this expects a declared case and does not check for
// one.
TarnSuiteApp targetApp(TarnSuiteCommandKind kind);
TarnSuiteCommandExecutionStyle executionStyle(TarnSuiteCommandKind kind);
// False for overlays and mini panels too, not only for kinds that open the interface.
bool isHeadlessFeature(TarnSuiteCommandKind kind);

nlohmann::json toJson(TarnSuiteCommandKind kind);
// Throws platform::JsonDecodingError for anything but a string that is exactly one raw value.
TarnSuiteCommandKind fromJson(const nlohmann::json& value, const std::string& path = "");

}  // namespace TarnSuiteCommandKinds
}  // namespace tarn

// Has to be visible wherever a kind is used as a key with the default hasher, which including this
// header ensures.
template <>
struct std::hash<tarn::TarnSuiteCommandKind> {
  std::size_t operator()(tarn::TarnSuiteCommandKind kind) const noexcept {
    // Hashes the name, not the number. Equal kinds have the same name and so the same hash, as
    // unordered containers require. The lookup reads a constant table and does not throw, which
    // fits the noexcept.
    return std::hash<std::string_view>{}(tarn::TarnSuiteCommandKinds::rawValue(kind));
  }
};
