/*
 * Answers questions about a command kind from one constant table that holds its text, target
 * application and execution style. Lookups by kind use the enum value as the row index, so they
 * are direct but depend on the rows following the enum order, which a compile-time check enforces.
 * Lookups by text walk the same rows instead, and the JSON functions build on these two
 * directions. The list of all cases is copied from the table too. The table is constant, so no
 * call here depends on an earlier one.
 */
#include "TarnKit/System/TarnSuiteCommandKind.h"

#include "Platform/Json/JsonReader.h"

namespace tarn::TarnSuiteCommandKinds {

namespace {

// One row of the table. It is a plain aggregate of literal types so that the whole table can be
// constexpr and be checked by the static_assert below. To add a command, insert the enum case,
// insert a row at the same position and raise count in the header, all in one change.
struct Entry {
  // Repeats what the row's position already says; the copy is what lets the order check compare
  // position with case, and what the text lookup returns.
  TarnSuiteCommandKind kind;
  // The text that goes into JSON. It views a string literal, so views handed out by rawValue stay
  // valid for the whole run of the program.
  std::string_view rawValue;
  TarnSuiteApp target;
  TarnSuiteCommandExecutionStyle style;
};

using K = TarnSuiteCommandKind;
using A = TarnSuiteApp;
using S = TarnSuiteCommandExecutionStyle;

// In declaration order: entry i describes case i.
constexpr std::array<Entry, count> table = {{
    {K::norvikSmartOffload, "norvikSmartOffload", A::norvik, S::headlessFeature},
    {K::norvikBalancedOffload, "norvikBalancedOffload", A::norvik, S::headlessFeature},
    {K::norvikThawAll, "norvikThawAll", A::norvik, S::headlessFeature},
    {K::norvikFreezePID, "norvikFreezePID", A::norvik, S::headlessFeature},
    {K::norvikOpenDiskLab, "norvikOpenDiskLab", A::norvik, S::openUI},
    {K::norvikOpenAppFreezer, "norvikOpenAppFreezer", A::norvik, S::openUI},
    {K::norvikToggleHUD, "norvikToggleHUD", A::norvik, S::overlayOrMiniUI},
    {K::quarnelAllFrozen, "quarnelAllFrozen", A::quarnel, S::headlessFeature},
    {K::quarnelOpenCrosshair, "quarnelOpenCrosshair", A::quarnel, S::overlayOrMiniUI},
    {K::quarnelToggleQuickHUD, "quarnelToggleQuickHUD", A::quarnel, S::overlayOrMiniUI},
    {K::quarnelProcessTree, "quarnelProcessTree", A::quarnel, S::headlessFeature},
    {K::quarnelInspectPID, "quarnelInspectPID", A::quarnel, S::openUI},
    {K::quarnelOpenAnalytics24h, "quarnelOpenAnalytics24h", A::quarnel, S::openUI},
    {K::quarnelOpenStartup, "quarnelOpenStartup", A::quarnel, S::openUI},
    {K::quarnelOpenPorts, "quarnelOpenPorts", A::quarnel, S::openUI},
    {K::pardaneToggleHUD, "pardaneToggleHUD", A::pardane, S::overlayOrMiniUI},
    {K::pardaneOpenMemoryDisk, "pardaneOpenMemoryDisk", A::pardane, S::openUI},
    {K::pardaneOpenThermalsPower, "pardaneOpenThermalsPower", A::pardane, S::openUI},
    {K::pardaneStartThermalBenchmark, "pardaneStartThermalBenchmark", A::pardane, S::openUI},
    {K::rusmereToggleTopUp, "rusmereToggleTopUp", A::rusmere, S::headlessFeature},
    {K::bramwickToggleDictation, "bramwickToggleDictation", A::bramwick, S::overlayOrMiniUI},
    {K::belquinNewIdentity, "belquinNewIdentity", A::belquin, S::headlessFeature},
    {K::belquinToggleConnection, "belquinToggleConnection", A::belquin, S::headlessFeature},
    {K::amblestToggleCapture, "amblestToggleCapture", A::amblest, S::headlessFeature},
    {K::rivoletToggleExpanded, "rivoletToggleExpanded", A::rivolet, S::overlayOrMiniUI},
    {K::elvrandImportRequest, "elvrandImportRequest", A::elvrand, S::openUI},
    {K::strevioOpenMediaURL, "strevioOpenMediaURL", A::strevio, S::openUI},
    {K::westrinOpenSFTPHost, "westrinOpenSFTPHost", A::westrin, S::openUI},
    {K::zorrickToggleShield, "zorrickToggleShield", A::zorrick, S::headlessFeature},
    {K::zorrickSwitchProfile, "zorrickSwitchProfile", A::zorrick, S::headlessFeature},
    {K::lumbrecRunWorkflow, "lumbrecRunWorkflow", A::lumbrec, S::headlessFeature},
    {K::kelvishQuickSearch, "kelvishQuickSearch", A::kelvish, S::headlessFeature},
    {K::yolvaneSaveURL, "yolvaneSaveURL", A::yolvane, S::headlessFeature},
    {K::cressilOpenAudioFile, "cressilOpenAudioFile", A::cressil, S::openUI},
    {K::dulrimoNewBoard, "dulrimoNewBoard", A::dulrimo, S::openUI},
    {K::alcrinthTogglePlayPause, "alcrinthTogglePlayPause", A::alcrinth, S::headlessFeature},
    {K::alcrinthNextTrack, "alcrinthNextTrack", A::alcrinth, S::headlessFeature},
    {K::alcrinthPreviousTrack, "alcrinthPreviousTrack", A::alcrinth, S::headlessFeature},
    {K::alcrinthSetVolume, "alcrinthSetVolume", A::alcrinth, S::headlessFeature},
    {K::valdrenConnectDevice, "valdrenConnectDevice", A::valdren, S::openUI},
    {K::zandricToggleAppMute, "zandricToggleAppMute", A::zandric, S::headlessFeature},
    {K::zandricMuteAllActive, "zandricMuteAllActive", A::zandric, S::headlessFeature},
    {K::zandricUnmuteAll, "zandricUnmuteAll", A::zandric, S::headlessFeature},
    {K::arventaAskPrompt, "arventaAskPrompt", A::arventa, S::headlessFeature},
    {K::arventaIndexFolder, "arventaIndexFolder", A::arventa, S::headlessFeature},
    {K::arventaToggleQuickBar, "arventaToggleQuickBar", A::arventa, S::overlayOrMiniUI},
    {K::bristaneCompose, "bristaneCompose", A::bristane, S::openUI},
    {K::bristaneSyncNow, "bristaneSyncNow", A::bristane, S::headlessFeature},
    {K::bristaneOpenUnread, "bristaneOpenUnread", A::bristane, S::openUI},
    {K::gilvaneOpenConnection, "gilvaneOpenConnection", A::gilvane, S::openUI},
    {K::gilvaneRunQuery, "gilvaneRunQuery", A::gilvane, S::headlessFeature},
    {K::gilvaneOpenSQLiteFile, "gilvaneOpenSQLiteFile", A::gilvane, S::openUI},
    {K::harbrelStartAll, "harbrelStartAll", A::harbrel, S::headlessFeature},
    {K::harbrelStopAll, "harbrelStopAll", A::harbrel, S::headlessFeature},
    {K::harbrelOpenSite, "harbrelOpenSite", A::harbrel, S::openUI},
    {K::harbrelParkFolder, "harbrelParkFolder", A::harbrel, S::headlessFeature},
    {K::harbrelToggleTLS, "harbrelToggleTLS", A::harbrel, S::headlessFeature},
    {K::irwendLockVault, "irwendLockVault", A::irwend, S::headlessFeature},
    {K::irwendUnlockVault, "irwendUnlockVault", A::irwend, S::openUI},
    {K::irwendQuickSearch, "irwendQuickSearch", A::irwend, S::openUI},
    {K::irwendCopyTOTP, "irwendCopyTOTP", A::irwend, S::headlessFeature},
    {K::irwendInjectEnv, "irwendInjectEnv", A::irwend, S::headlessFeature},
    {K::jovrelRefresh, "jovrelRefresh", A::jovrel, S::headlessFeature},
    {K::jovrelStartAll, "jovrelStartAll", A::jovrel, S::headlessFeature},
    {K::jovrelStopAll, "jovrelStopAll", A::jovrel, S::headlessFeature},
    {K::jovrelOpenLogs, "jovrelOpenLogs", A::jovrel, S::openUI},
    {K::jovrelPruneDangling, "jovrelPruneDangling", A::jovrel, S::headlessFeature},
    {K::lestromOpenRepo, "lestromOpenRepo", A::lestrom, S::openUI},
    {K::lestromRefresh, "lestromRefresh", A::lestrom, S::headlessFeature},
    {K::lestromOpenWorktrees, "lestromOpenWorktrees", A::lestrom, S::openUI},
    {K::lestromGenerateAICommit, "lestromGenerateAICommit", A::lestrom, S::headlessFeature},
    {K::kalvernRefreshDrives, "kalvernRefreshDrives", A::kalvern, S::headlessFeature},
    {K::kalvernEjectAllExternal, "kalvernEjectAllExternal", A::kalvern, S::headlessFeature},
    {K::kalvernInspectLocks, "kalvernInspectLocks", A::kalvern, S::openUI},
    {K::kalvernOpenFlasher, "kalvernOpenFlasher", A::kalvern, S::openUI},
    {K::kalvernOpenBenchmark, "kalvernOpenBenchmark", A::kalvern, S::openUI},
    {K::calvrinOpenFile, "calvrinOpenFile", A::calvrin, S::openUI},
    {K::calvrinRunSQL, "calvrinRunSQL", A::calvrin, S::headlessFeature},
    {K::calvrinOpenDemo, "calvrinOpenDemo", A::calvrin, S::openUI},
    {K::mordaneToggleLockdown, "mordaneToggleLockdown", A::mordane, S::headlessFeature},
    {K::mordaneSetMode, "mordaneSetMode", A::mordane, S::headlessFeature},
    {K::mordaneSwitchProfile, "mordaneSwitchProfile", A::mordane, S::headlessFeature},
    {K::mordaneBlockProcess, "mordaneBlockProcess", A::mordane, S::headlessFeature},
    {K::mordaneOpenAudit, "mordaneOpenAudit", A::mordane, S::openUI},
    {K::mordaneSimulateAlert, "mordaneSimulateAlert", A::mordane, S::openUI},
    {K::nimbrelRefresh, "nimbrelRefresh", A::nimbrel, S::headlessFeature},
    {K::nimbrelStartMachine, "nimbrelStartMachine", A::nimbrel, S::headlessFeature},
    {K::nimbrelStopMachine, "nimbrelStopMachine", A::nimbrel, S::headlessFeature},
    {K::nimbrelCreateSnapshot, "nimbrelCreateSnapshot", A::nimbrel, S::headlessFeature},
    {K::nimbrelLaunchBurner, "nimbrelLaunchBurner", A::nimbrel, S::openUI},
    {K::eskerinOpenImage, "eskerinOpenImage", A::eskerin, S::openUI},
    {K::eskerinQuickUpscale, "eskerinQuickUpscale", A::eskerin, S::headlessFeature},
    {K::eskerinRemoveBackground, "eskerinRemoveBackground", A::eskerin, S::headlessFeature},
    {K::eskerinOpenBatch, "eskerinOpenBatch", A::eskerin, S::openUI},
    {K::pelwickScanDevices, "pelwickScanDevices", A::pelwick, S::headlessFeature},
    {K::pelwickStartBackup, "pelwickStartBackup", A::pelwick, S::headlessFeature},
    {K::pelwickExportMessages, "pelwickExportMessages", A::pelwick, S::headlessFeature},
    {K::pelwickOpenFiles, "pelwickOpenFiles", A::pelwick, S::openUI},
    {K::quinvaleScanSnapshots, "quinvaleScanSnapshots", A::quinvale, S::headlessFeature},
    {K::quinvaleStartCarve, "quinvaleStartCarve", A::quinvale, S::openUI},
    {K::quinvaleOpenRepair, "quinvaleOpenRepair", A::quinvale, S::openUI},
    {K::quinvaleOpenDiskImage, "quinvaleOpenDiskImage", A::quinvale, S::openUI},
    {K::sarvelConnect, "sarvelConnect", A::sarvel, S::headlessFeature},
    {K::sarvelDisconnect, "sarvelDisconnect", A::sarvel, S::headlessFeature},
    {K::sarvelToggle, "sarvelToggle", A::sarvel, S::headlessFeature},
    {K::sarvelSwitchTopology, "sarvelSwitchTopology", A::sarvel, S::headlessFeature},
    {K::sarvelNewTorIdentity, "sarvelNewTorIdentity", A::sarvel, S::headlessFeature},
    {K::sarvelToggleKillSwitch, "sarvelToggleKillSwitch", A::sarvel, S::headlessFeature},
    {K::sarvelImportURI, "sarvelImportURI", A::sarvel, S::headlessFeature},
    {K::dorvellOpenPath, "dorvellOpenPath", A::dorvell, S::openUI},
    {K::dorvellRevealPath, "dorvellRevealPath", A::dorvell, S::openUI},
    {K::dorvellOpenDualPane, "dorvellOpenDualPane", A::dorvell, S::openUI},
    {K::dorvellOpenDiff, "dorvellOpenDiff", A::dorvell, S::openUI},
    {K::dorvellOpenBatchRename, "dorvellOpenBatchRename", A::dorvell, S::openUI},
    {K::dorvellToggleShelf, "dorvellToggleShelf", A::dorvell, S::overlayOrMiniUI},
    {K::tindrelRunAll, "tindrelRunAll", A::tindrel, S::headlessFeature},
    {K::tindrelRunPlan, "tindrelRunPlan", A::tindrel, S::headlessFeature},
    {K::tindrelOpenTimeTravel, "tindrelOpenTimeTravel", A::tindrel, S::openUI},
    {K::tindrelOpenVerify, "tindrelOpenVerify", A::tindrel, S::openUI},
    {K::tindrelBindVolume, "tindrelBindVolume", A::tindrel, S::openUI},
    {K::sandrikStartTaskSession, "sandrikStartTaskSession", A::sandrik, S::overlayOrMiniUI},
    {K::sandrikOpenMiniHUD, "sandrikOpenMiniHUD", A::sandrik, S::overlayOrMiniUI},
    {K::sandrikTogglePause, "sandrikTogglePause", A::sandrik, S::headlessFeature},
    {K::sandrikStopSession, "sandrikStopSession", A::sandrik, S::headlessFeature},
    {K::sandrikAddFiveMinutes, "sandrikAddFiveMinutes", A::sandrik, S::headlessFeature},
    {K::sandrikCompleteSession, "sandrikCompleteSession", A::sandrik, S::headlessFeature},
    {K::sandrikToggleHUD, "sandrikToggleHUD", A::sandrik, S::overlayOrMiniUI},
    {K::sandrikToggleShield, "sandrikToggleShield", A::sandrik, S::headlessFeature},
    {K::sandrikToggleAmbient, "sandrikToggleAmbient", A::sandrik, S::headlessFeature},
    {K::sandrikUndockFromTask, "sandrikUndockFromTask", A::sandrik, S::headlessFeature},
    {K::sandrikSyncProjectRules, "sandrikSyncProjectRules", A::sandrik, S::headlessFeature},
    {K::tolvernOpenQuickCapture, "tolvernOpenQuickCapture", A::tolvern, S::openUI},
    {K::tolvernOpenMiniCompanion, "tolvernOpenMiniCompanion", A::tolvern, S::overlayOrMiniUI},
    {K::tolvernDockFocusHUD, "tolvernDockFocusHUD", A::tolvern, S::overlayOrMiniUI},
    {K::tolvernSelectTask, "tolvernSelectTask", A::tolvern, S::openUI},
    {K::tolvernCompleteTask, "tolvernCompleteTask", A::tolvern, S::headlessFeature},
    {K::tolvernRefreshFromFocus, "tolvernRefreshFromFocus", A::tolvern, S::headlessFeature},
    {K::tolvernOpenToday, "tolvernOpenToday", A::tolvern, S::openUI},
    {K::verrinScanApp, "verrinScanApp", A::verrin, S::headlessFeature},
    {K::verrinScanOrphans, "verrinScanOrphans", A::verrin, S::headlessFeature},
    {K::verrinInspectApp, "verrinInspectApp", A::verrin, S::openUI},
    {K::verrinOpenOrphans, "verrinOpenOrphans", A::verrin, S::openUI},
    {K::verrinOpenPackages, "verrinOpenPackages", A::verrin, S::openUI},
    {K::lindquelToggleHidden, "lindquelToggleHidden", A::lindquel, S::overlayOrMiniUI},
    {K::lindquelToggleOverflow, "lindquelToggleOverflow", A::lindquel, S::overlayOrMiniUI},
    {K::lindquelOpenQuickSearch, "lindquelOpenQuickSearch", A::lindquel, S::overlayOrMiniUI},
    {K::lindquelSwitchProfile, "lindquelSwitchProfile", A::lindquel, S::headlessFeature},
    {K::lindquelScanNow, "lindquelScanNow", A::lindquel, S::headlessFeature},
    {K::lindquelPrivacyAudit, "lindquelPrivacyAudit", A::lindquel, S::headlessFeature},
    {K::lindquelOpenStudio, "lindquelOpenStudio", A::lindquel, S::openUI},
    {K::brevaneScanMac, "brevaneScanMac", A::brevane, S::headlessFeature},
    {K::brevaneScanMobile, "brevaneScanMobile", A::brevane, S::headlessFeature},
    {K::brevaneExportPDF, "brevaneExportPDF", A::brevane, S::headlessFeature},
    {K::brevaneVerifyReport, "brevaneVerifyReport", A::brevane, S::headlessFeature},
    {K::brevaneDoctor, "brevaneDoctor", A::brevane, S::headlessFeature},
    {K::brevaneOpenLab, "brevaneOpenLab", A::brevane, S::openUI},
    {K::brevaneOpenStudio, "brevaneOpenStudio", A::brevane, S::openUI},
}};

// Takes the row by position, without a search: quarnelAllFrozen has seven cases before it, so its
// value is 7 and it reads table[7]. There is no range check, so the kind must be a declared case;
// a number cast to the enum from outside 0 to 156 would index past the table. Kinds obtained from
// fromRawValue or allCases meet this, because they come out of the rows themselves.
const Entry& entry(TarnSuiteCommandKind kind) { return table[static_cast<std::size_t>(kind)]; }

// Copies the kind column into an array of its own, so that callers can iterate over the cases
// without seeing the private row type. The order is that of the rows, and therefore that of the
// enum once the order check has passed.
constexpr std::array<TarnSuiteCommandKind, count> makeAllCases() {
  std::array<TarnSuiteCommandKind, count> cases{};
  for (std::size_t i = 0; i < count; ++i) cases[i] = table[i].kind;
  return cases;
}

// Compares each row's kind with its position. If two neighbouring rows were swapped, say positions
// 2 and 3, row 2 would hold the case with value 3 and the result would be false. A missing row is
// caught as well: the array is then filled up with zeroed rows, whose kind has the value 0 and not
// their own position. Surplus rows do not compile at all, since the array has exactly count
// elements.
constexpr bool tableInOrder() {
  for (std::size_t i = 0; i < count; ++i)
    if (static_cast<std::size_t>(table[i].kind) != i) return false;
  return true;
}
// Fails the build instead of letting entry return a neighbour's row, which would send a command to
// the wrong application or under the wrong text. The check covers the first count positions only:
// a case appended to the end of the enum without raising count passes it, so count and the row
// have to be changed along with the enum.
static_assert(tableInOrder(), "the kind table must follow the declaration order");

}  // namespace

// A const object at namespace scope is normally private to its source file; the extern declaration
// in the included header is what makes this one visible to others. Its initializer is a constant
// expression, so the array is filled before any dynamic initializer runs and may be used from
// those.
const std::array<TarnSuiteCommandKind, count> allCases = makeAllCases();

// Returns a view of the literal in the row, so nothing is allocated and the caller has nothing to
// keep alive.
std::string_view rawValue(TarnSuiteCommandKind kind) { return entry(kind).rawValue; }

// Walks the rows from the start and compares whole texts, so the cost grows with the table, at
// most 157 comparisons. Text that differs only in case, such as "norvikthawall" for
// "norvikThawAll", and empty text match no row and give nullopt.
std::optional<TarnSuiteCommandKind> fromRawValue(std::string_view rawValue) {
  for (const auto& e : table)
    if (e.rawValue == rawValue) return e.kind;
  return std::nullopt;
}

// Reads the application from the row, not from the start of the name, so a new case needs its
// target set explicitly in the table.
TarnSuiteApp targetApp(TarnSuiteCommandKind kind) { return entry(kind).target; }

// The style cannot be told from the name: kelvishQuickSearch is headless, irwendQuickSearch opens
// the interface and lindquelOpenQuickSearch is an overlay.
TarnSuiteCommandExecutionStyle executionStyle(TarnSuiteCommandKind kind) { return entry(kind).style; }

// True for one of the three styles only: norvikThawAll gives true, while both norvikToggleHUD
// (overlay) and norvikOpenDiskLab (interface) give false. The command bus describes different
// routes for headless and other kinds, so changing the style in a row is more than a change of
// label.
bool isHeadlessFeature(TarnSuiteCommandKind kind) {
  return executionStyle(kind) == TarnSuiteCommandExecutionStyle::headlessFeature;
}

// Writes the name and not the number, so inserting a case, which shifts the numbers after it,
// leaves existing JSON readable. Changing the text in a row does not: JSON with the old text would
// then be refused by fromJson. The view is copied into a string that the JSON value can own.
nlohmann::json toJson(TarnSuiteCommandKind kind) { return std::string(rawValue(kind)); }

TarnSuiteCommandKind fromJson(const nlohmann::json& value, const std::string& path) {
  // Errors need a name to point at even when the caller gives no path, so a bare value is reported
  // as "kind".
  const std::string where = path.empty() ? "kind" : path;
  // Has to come before get_ref, which throws the JSON library's own type error on a value that is
  // not a string, and callers are promised a JsonDecodingError. The number 42 with no path is
  // reported as "kind: expected a command kind, found 42".
  if (!value.is_string())
    throw platform::JsonDecodingError(where + ": expected a command kind, found " + value.dump());
  // Borrows the string inside the JSON value instead of copying it; the reference is used only
  // during the lookup, while the value is still alive.
  if (const auto kind = fromRawValue(value.get_ref<const std::string&>())) return *kind;
  // A string that names no kind is an error, with no fallback to a default command. The dump keeps
  // the JSON quotes, so an empty string shows up as "" in the message.
  throw platform::JsonDecodingError(where + ": cannot initialize TarnSuiteCommandKind from invalid value " +
                                    value.dump());
}

}  // namespace tarn::TarnSuiteCommandKinds
