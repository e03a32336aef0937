/*
 * Keeps the login item as a single autostart file and reads the setting back from it, holding no
 * state of its own. isEnabled and setEnabled both work out the path afresh through
 * autostartEntryPath, so they agree on which file they mean.
 */
#include "TarnKit/System/TarnLaunchAtLogin.h"

#include <cerrno>
#include <cstdio>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace tarn::TarnLaunchAtLogin {
namespace {

std::string identifier() {
  const platform::Bundle& bundle = platform::Bundle::main();
  // Without a bundle identifier the file name decides the entry: an executable renamed from tool
  // to tool2 looks for tool2.desktop and no longer sees tool.desktop.
  if (auto identifier = bundle.bundleIdentifier()) return *identifier;
  return platform::FilePaths::lastComponent(bundle.executablePath());
}

std::string displayName() {
  const platform::Bundle& bundle = platform::Bundle::main();
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    // An empty name counts as missing, so the next key is tried.
    if (auto name = bundle.stringValue(key); name && !name->empty()) return *name;
  }
  return platform::FilePaths::lastComponent(bundle.executablePath());
}

}  // namespace

std::optional<std::string> autostartEntryPath() {
  const std::string id = identifier();
  if (!platform::DesktopEntry::isUsableIdentifier(id)) return std::nullopt;
  return platform::FilePaths::appending(platform::FilePaths::appending(platform::FilePaths::configHome(), "autostart"),
                                        id + ".desktop");
}

bool isEnabled() {
  auto path = autostartEntryPath();
  if (!path || !platform::FileIO::status(*path).isRegularFile) return false;
  return !platform::DesktopEntry::isHidden(*path);
}

bool setEnabled(bool enabled) {
  auto path = autostartEntryPath();
  if (!path) return false;
  if (!enabled) {
    if (std::remove(path->c_str()) == 0) return true;
    // An entry that was already gone is the wanted result, so ENOENT counts as success.
    return errno == ENOENT;
  }
  auto text = platform::DesktopEntry::text(displayName(), platform::Bundle::main().executablePath(), false);
  if (!text) return false;
  try {
    // The autostart folder may not exist yet, and the write below needs it.
    platform::FileIO::createDirectories(platform::FilePaths::deletingLastComponent(*path), 0700);
    platform::FileIO::writeFileAtomically(*path, *text, 0644);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

}  // namespace tarn::TarnLaunchAtLogin
