#pragma once
// The kit's answers about privacy grants, code signatures and protected folders, for the suite's
// applications. Linux has no privacy gate: the accessibility and screen-recording answers come from
// probes an application may install (granted by default), Full Disk Access is always granted, the code
// signature is unknown, and opening the settings pane does nothing. The folder rules run as they would
// where the gate exists, for callers that ask without the grant.
#include <functional>
#include <optional>
#include <string>

#include "Platform/Url/Url.h"
#include "TarnKit/System/TarnCodeSignatureStatus.h"
#include "TarnKit/System/TarnProtectedFolderCategory.h"
#include "TarnKit/System/TarnSystemPermissionKind.h"

namespace tarn::TarnPermissionCenter {

bool isAccessibilityGranted(bool prompt);
bool isScreenRecordingGranted();
// Always true: no one asks the user for it here.
bool isFullDiskAccessGranted(const std::string& homeDirectory, bool includeSystemTCCProbe);
TarnCodeSignatureStatus codeSignatureStatus(const platform::Url& url);
TarnCodeSignatureStatus classifyCodeRequirement(const std::string& requirement);
std::optional<TarnProtectedFolderCategory> classifyProtectedFolder(const std::string& path,
                                                                   const std::string& homeDirectory);
// True when a recursive scan rooted at explicitRootPath must not enter path. The chosen root is always
// entered, and so is everything under it except photos, music and TV libraries.
bool shouldSkipSubdirectoryToAvoidTCCPrompts(const std::string& path, const std::string& explicitRootPath,
                                             bool hasFullDiskAccess, const std::string& homeDirectory);
void openSystemSettings(TarnSystemPermissionKind kind);

// Installs the answer for accessibility (given whether to prompt) and screen recording; an empty
// function restores "granted".
void replaceAccessibilityProbe(std::function<bool(bool prompt)> probe);
void replaceScreenRecordingProbe(std::function<bool()> probe);

// The tilde expanded, made absolute, "." and ".." removed, no trailing "/" (except "/" itself).
std::string normalizedPath(const std::string& path);

}  // namespace tarn::TarnPermissionCenter
