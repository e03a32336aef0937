/*
 * Answers permission questions from installed probes and decides from path text which folders a
 * scan should leave alone. Both path rules normalise their inputs, compare whole path components
 * through isUnder and isAncestor, and consult the same list of Library folders. One names the
 * category of a single path; the other judges a folder relative to the scan's root and expects to
 * be asked about each folder on the way down. The probes are the only changing state, shared under
 * one mutex.
 */
#include "TarnKit/System/TarnPermissionCenter.h"

#include <array>
#include <mutex>
#include <string_view>

#include "Platform/Files/FilePaths.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnPermissionCenter {
namespace {

// Library folders whose mere listing makes the privacy system ask the user, in the order checked.
constexpr std::array<std::string_view, 20> tccTrapLibrarySubpaths = {
    "Accounts",
    "Application Support/AddressBook",
    "Application Support/CallHistoryDB",
    "Application Support/MobileSync",
    "Application Support/com.apple.TCC",
    "Biome",
    "Calendars",
    "CloudStorage",
    "Contacts",
    "Containers",
    "Cookies",
    "Group Containers",
    "HomeKit",
    "Mail",
    "Messages",
    "Mobile Documents",
    "PersonalizationPortrait",
    "Reminders",
    "Safari",
    "Suggestions",
};

std::mutex probeLock;
std::function<bool(bool)> accessibilityProbe;
std::function<bool()> screenRecordingProbe;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An ancestor is a proper prefix followed by "/". The root is the ancestor of every other path: with
// the prefix test alone a scan rooted at "/" would count as above nothing.
bool isAncestor(const std::string& ancestor, const std::string& path) {
  if (ancestor == "/") return path != "/" && startsWith(path, "/");
  return startsWith(path, ancestor + "/");
}

// The slash that isAncestor adds keeps siblings apart: "/home/u/Desktop2" is not under
// "/home/u/Desktop", while "/home/u/Desktop/a" is.
bool isUnder(const std::string& path, const std::string& folder) { return path == folder || isAncestor(folder, path); }

// Expects lowercase text, since the extensions are compared as they stand. With `orInside` a path
// such as "/m/a.tvlibrary/x" matches too.
bool hasLibraryBundleSuffix(const std::string& lowered, bool orInside) {
  for (std::string_view extension : {".photoslibrary", ".musiclibrary", ".tvlibrary"}) {
    if (endsWith(lowered, extension)) return true;
    if (orInside && contains(lowered, std::string(extension) + "/")) return true;
  }
  return false;
}

}  // namespace

std::string normalizedPath(const std::string& path) {
  return platform::Url::fileURL(platform::FilePaths::expandTilde(path)).standardized().path();
}

bool isAccessibilityGranted(bool prompt) {
  std::function<bool(bool)> probe;
  {
    std::lock_guard lock(probeLock);
    // The copy lets the probe run after the lock is released, so one that is slow or installs
    // another probe cannot block or deadlock on the mutex.
    probe = accessibilityProbe;
  }
  return probe ? probe(prompt) : true;
}

bool isScreenRecordingGranted() {
  std::function<bool()> probe;
  {
    std::lock_guard lock(probeLock);
    probe = screenRecordingProbe;
  }
  return probe ? probe() : true;
}

void replaceAccessibilityProbe(std::function<bool(bool prompt)> probe) {
  std::lock_guard lock(probeLock);
  accessibilityProbe = std::move(probe);
}

void replaceScreenRecordingProbe(std::function<bool()> probe) {
  std::lock_guard lock(probeLock);
  screenRecordingProbe = std::move(probe);
}

bool isFullDiskAccessGranted(const std::string&, bool) {
  // Nothing here guards the user's own folders behind a grant: the files the probe would open exist
  // only where such a gate exists, so looking for them would always answer no and keep scans out of
  // Desktop, Documents and Downloads for nothing.
  return true;
}

TarnCodeSignatureStatus codeSignatureStatus(const platform::Url&) {
  // No code signatures to read here.
  return TarnCodeSignatureStatus::unknown();
}

TarnCodeSignatureStatus classifyCodeRequirement(const std::string& requirement) {
  const std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(requirement);
  if (trimmed.empty()) return TarnCodeSignatureStatus::unknown();
  const std::string lowered = platform::UnicodeText::lowercased(trimmed);
  // Certificate wording is tested before the hash, so a requirement naming both counts as stable.
  // Lowercasing serves the search only; the status receives the trimmed text in its original case.
  if (contains(lowered, "certificate root") || contains(lowered, "certificate leaf") ||
      contains(lowered, "anchor apple")) {
    return TarnCodeSignatureStatus::stableCertificate(trimmed);
  }
  if (contains(lowered, "cdhash")) return TarnCodeSignatureStatus::adHocCDHash(trimmed);
  return TarnCodeSignatureStatus::unknown();
}

std::optional<TarnProtectedFolderCategory> classifyProtectedFolder(const std::string& path,
                                                                   const std::string& homeDirectory) {
  const std::string p = normalizedPath(path);
  const std::string lowered = platform::UnicodeText::lowercased(p);
  const std::string home = normalizedPath(homeDirectory);
  // Library bundles come before the folders, so "~/Documents/A.photoslibrary/x" is a photos
  // library and not documents. They match in any letter case, unlike the folder names below.
  if (endsWith(lowered, ".photoslibrary") || contains(lowered, ".photoslibrary/")) {
    return TarnProtectedFolderCategory::photosLibrary;
  }
  if (endsWith(lowered, ".musiclibrary") || contains(lowered, ".musiclibrary/") || endsWith(lowered, ".tvlibrary") ||
      contains(lowered, ".tvlibrary/")) {
    return TarnProtectedFolderCategory::mediaLibrary;
  }
  if (isUnder(p, home + "/Desktop")) return TarnProtectedFolderCategory::desktop;
  if (isUnder(p, home + "/Documents")) return TarnProtectedFolderCategory::documents;
  if (isUnder(p, home + "/Downloads")) return TarnProtectedFolderCategory::downloads;
  const std::string library = home + "/Library";
  // The Library folder itself and its subfolders outside the list have no category and fall
  // through to nullopt.
  if (isUnder(p, library)) {
    for (std::string_view trap : tccTrapLibrarySubpaths) {
      if (isUnder(p, library + "/" + std::string(trap))) return TarnProtectedFolderCategory::libraryAppData;
    }
  }
  return std::nullopt;
}

bool shouldSkipSubdirectoryToAvoidTCCPrompts(const std::string& path, const std::string& explicitRootPath,
                                             bool hasFullDiskAccess, const std::string& homeDirectory) {
  if (hasFullDiskAccess) return false;
  const std::string p = normalizedPath(path);
  const std::string root = normalizedPath(explicitRootPath);
  const std::string home = normalizedPath(homeDirectory);
  // Settled before the other rules, so a root chosen inside a protected folder is still reached,
  // along with the folders leading to it.
  if (p == root || isAncestor(p, root)) return false;
  // Testing the bundle folder alone is enough: a scan that stops there does not see its contents.
  if (hasLibraryBundleSuffix(platform::UnicodeText::lowercased(p), false)) return true;
  const std::string library = home + "/Library";
  // A scan from outside Library skips the folder whole; one rooted at "~/Library" goes on to the
  // list below and enters "Fonts" but not "Mail".
  if (!isUnder(root, library) && p == library) return true;
  // Applies to a root at home or above: with home "/home/u", a scan from "/" skips
  // "/home/u/Downloads".
  if (root == home || isAncestor(root, home)) {
    for (const char* folder : {"/Desktop", "/Documents", "/Downloads", "/.Trash"}) {
      if (p == home + folder) return true;
    }
  }
  if (!isUnder(p, library)) return false;
  for (std::string_view trap : tccTrapLibrarySubpaths) {
    const std::string trapFolder = library + "/" + std::string(trap);
    // Equality is enough here, since a scan that stops at the listed folder does not ask about
    // deeper paths.
    if (p == trapFolder && !isUnder(root, trapFolder)) return true;
  }
  return false;
}

void openSystemSettings(TarnSystemPermissionKind kind) {
  // There is no settings pane to open here; the link is still built as where there is one.
  (void)TarnSystemPermissionKinds::settingsURL(kind);
}

}  // namespace tarn::TarnPermissionCenter
